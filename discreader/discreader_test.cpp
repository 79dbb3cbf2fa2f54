// The discreader program run as a subprocess on ordinary files.
#include "discreader/fake_disc_device.h"
#include "discreader/test_files.h"
#include "testing/faulty_block_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tapegrove {
namespace {

struct Outcome {
    int status = -1;
    std::string message; // standard error
};

class Discreader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_scratch.valid()); }

    static std::string contents(const std::string& path) { return testkit::readFile(path); }
    static void writeFile(const std::string& path, const std::string& text) { testkit::writeFile(path, text); }
    static std::string text(const std::vector<std::byte>& bytes)
    {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static bool exists(const std::string& path)
    {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0;
    }

    // The arguments the application passes, for this fixture's files.
    std::vector<std::string> arguments(const std::string& attempts = "3") const
    {
        return {
            m_device, m_image, m_progress, m_cancel, attempts, std::to_string(::getuid()), std::to_string(::getgid())};
    }

    pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {})
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string_view(*e).rfind("PKEXEC_UID=", 0) != 0)
                environment.emplace_back(*e);
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

        std::vector<char*> argv;
        for (const std::string& word : m_launcher)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(const_cast<char*>(DISCREADER_PATH));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0);
        return pid;
    }

    Outcome finish(pid_t pid)
    {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        Outcome outcome;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.message = contents(stderrPath());
        return outcome;
    }

    Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {})
    {
        return finish(start(args, extraEnvironment));
    }

    std::string stderrPath() const { return m_scratch.file("stderr"); }

    // A program and its arguments that start discreader (empty: started directly).
    std::vector<std::string> m_launcher;

    // The progress file's three numbers.
    std::optional<std::array<std::int64_t, 3>> progress() const
    {
        std::istringstream in(contents(m_progress));
        std::array<std::int64_t, 3> values{};
        if (in >> values[0] >> values[1] >> values[2])
            return values;
        return std::nullopt;
    }

    testkit::ScratchFolder m_scratch;
    const std::string m_image = m_scratch.file("CD.vsimg");
    const std::string m_map = m_scratch.file("CD.vsmap");
    const std::string m_progress = m_scratch.file("progresso");
    const std::string m_cancel = m_scratch.file("cancelar");
    const std::string m_device = m_scratch.file("disc.iso");
};

std::string badList(std::int64_t first, std::int64_t last)
{
    std::string list;
    for (std::int64_t k = first; k <= last; ++k)
        list += (list.empty() ? "" : ", ") + std::to_string(k);
    return list;
}

TEST_F(Discreader, CopiesWholeSectorsOfAFileAndIgnoresAPartialOne)
{
    struct Case {
        std::int64_t bytes;
        std::int64_t sectors;
    };
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const Case& c : std::vector<Case>{{10 * 2048 + 100, 10}, {64 * 2048, 64}, {33 * 2048 + 2047, 33}}) {
        SCOPED_TRACE(c.bytes);
        for (const std::string& path : {m_image, m_map, m_progress})
            ::unlink(path.c_str());
        std::vector<std::byte> disc = testkit::cookedDisc(c.sectors + 1);
        disc.resize(static_cast<std::size_t>(c.bytes));
        writeFile(m_device, text(disc));

        const Outcome outcome = run(arguments());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.message, "");
        EXPECT_EQ(contents(m_image), text(disc).substr(0, static_cast<std::size_t>(c.sectors * 2048)));
        EXPECT_NE(contents(m_map).find("\"sectors\": " + std::to_string(c.sectors) + ",\n"), std::string::npos);
        EXPECT_NE(contents(m_map).find("\"bad\": []\n"), std::string::npos);
        const std::string sectors = std::to_string(c.sectors);
        EXPECT_EQ(contents(m_progress), sectors + " " + sectors + " 0\n");

        struct stat image {
        }, map{};
        ASSERT_EQ(::stat(m_image.c_str(), &image), 0);
        ASSERT_EQ(::stat(m_map.c_str(), &map), 0);
        EXPECT_EQ(image.st_uid, ::getuid());
        EXPECT_EQ(image.st_gid, ::getgid());
        EXPECT_EQ(image.st_mode & 07777, 0644u & ~mask);
        EXPECT_EQ(map.st_uid, ::getuid());
        EXPECT_EQ(map.st_mode & 07777, 0644u);
    }
}

TEST_F(Discreader, MapTextIsExactAndShowsTheClampedAttempts)
{
    writeFile(m_device, text(testkit::cookedDisc(5)));
    for (const auto& [attempts, shown] :
         std::vector<std::pair<std::string, int>>{{"0", 1}, {"-3", 1}, {"50", 20}, {"7", 7}}) {
        SCOPED_TRACE(attempts);
        ::unlink(m_image.c_str());
        ::unlink(m_map.c_str());
        ASSERT_EQ(run(arguments(attempts)).status, 0);
        const std::regex expected("\\{\n"
                                  "  \"format\": \"vsimg-1\",\n"
                                  "  \"sectorSize\": 2048,\n"
                                  "  \"sectors\": 5,\n"
                                  "  \"retries\": " + std::to_string(shown) + ",\n"
                                  "  \"created\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\",\n"
                                  "  \"bad\": \\[\\]\n"
                                  "\\}\n");
        const std::string map = contents(m_map);
        EXPECT_TRUE(std::regex_match(map, expected)) << map;
    }
}

TEST_F(Discreader, SimulatedUnreadableRangeIsZeroedAndListed)
{
    const std::vector<std::byte> disc = testkit::cookedDisc(300);
    writeFile(m_device, text(disc));
    std::vector<std::string> args = arguments("2");
    args.insert(args.end(), {"--simular-ruins", "100-199"});

    const Outcome outcome = run(args);
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_NE(contents(m_map).find("  \"bad\": [" + badList(100, 199) + "]\n}\n"), std::string::npos);
    std::string expected = text(disc);
    std::fill(expected.begin() + 100 * 2048, expected.begin() + 200 * 2048, '\0');
    EXPECT_EQ(contents(m_image), expected);
    EXPECT_EQ(contents(m_progress), "300 300 100\n");
}

TEST_F(Discreader, MapOfAnotherImageNameGetsTheExtensionAppended)
{
    writeFile(m_device, text(testkit::cookedDisc(3)));
    std::vector<std::string> args = arguments();
    args[1] = m_scratch.file("disco.img");
    ASSERT_EQ(run(args).status, 0);
    EXPECT_TRUE(exists(m_scratch.file("disco.img.vsmap")));
}

TEST_F(Discreader, MissingProgressFolderDoesNotStopTheCopy)
{
    writeFile(m_device, text(testkit::cookedDisc(40)));
    std::vector<std::string> args = arguments();
    args[2] = m_scratch.file("nowhere/progresso");
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(contents(m_image).size(), 40u * 2048);
    EXPECT_TRUE(exists(m_map));
}

TEST_F(Discreader, LeftoverTemporaryDoesNotBlockTheProgress)
{
    writeFile(m_device, text(testkit::cookedDisc(40)));
    writeFile(m_progress + ".tmp", "");
    const Outcome outcome = run(arguments());
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_EQ(contents(m_progress), "40 40 0\n");
}

TEST_F(Discreader, CancelFileBeforeTheStartStopsAtTheFirstChunk)
{
    writeFile(m_device, text(testkit::cookedDisc(100)));
    writeFile(m_cancel, "");
    const Outcome outcome = run(arguments());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_FALSE(exists(m_image));
    EXPECT_FALSE(exists(m_map));
    EXPECT_EQ(contents(m_progress), "0 100 0\n");
}

TEST_F(Discreader, CancelFileDuringTheCopyStopsAtTheNextChunk)
{
    // Every sector from 64 on fails, so each is reported alone and the copy is slow enough to
    // be caught in the middle; the child is held while the cancel file appears.
    constexpr std::int64_t kSectors = 4096;
    constexpr std::int64_t kLastChunk = kSectors - 32;
    writeFile(m_device, text(testkit::cookedDisc(kSectors)));
    std::vector<std::string> args = arguments("1");
    args.insert(args.end(), {"--simular-ruins", "64-999999"});

    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const std::string& path : {m_image, m_map, m_progress, m_cancel})
            ::unlink(path.c_str());
        const pid_t pid = start(args);
        std::optional<std::array<std::int64_t, 3>> seen;
        int status = 0;
        bool exited = false;
        while (!exited) {
            seen = progress();
            if (seen && (*seen)[0] > 64 && (*seen)[0] < kLastChunk)
                break;
            exited = ::waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (exited)
            continue;
        ::kill(pid, SIGSTOP);
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        if (!WIFSTOPPED(status))
            continue;
        seen = progress();
        const bool inTime = seen && (*seen)[0] < kLastChunk;
        if (inTime)
            writeFile(m_cancel, "");
        ::kill(pid, SIGCONT);
        const Outcome outcome = finish(pid);
        if (!inTime)
            continue;

        EXPECT_EQ(outcome.status, 2) << outcome.message;
        EXPECT_FALSE(exists(m_image));
        EXPECT_FALSE(exists(m_map));
        const auto stopped = progress();
        ASSERT_TRUE(stopped);
        EXPECT_EQ((*stopped)[0] % 32, 0);
        EXPECT_GE((*stopped)[0], (*seen)[0]);
        EXPECT_LT((*stopped)[0], kSectors);
        EXPECT_EQ((*stopped)[1], kSectors);
        EXPECT_EQ((*stopped)[2], (*stopped)[0] - 64);
        return;
    }
    FAIL() << "the copy was never caught before its last chunk";
}

TEST_F(Discreader, FailuresEndWithStatusThreeAndOneLine)
{
    writeFile(m_device, text(testkit::cookedDisc(3)));
    writeFile(m_scratch.file("short.iso"), std::string(2047, 'x'));
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"too few arguments", [](auto& args) { args.pop_back(); },
         "uso: discreader dispositivo saida.vsimg progresso cancelar tentativas uid gid [--simular-ruins A-B]"},
        {"missing device", [this](auto& args) { args[0] = m_scratch.file("none.iso"); },
         "Não foi possível abrir " + m_scratch.file("none.iso") + ": No such file or directory"},
        {"file shorter than a sector", [this](auto& args) { args[0] = m_scratch.file("short.iso"); }, "Disco vazio."},
        {"image folder missing", [this](auto& args) { args[1] = m_scratch.file("nope/CD.vsimg"); },
         "Não foi possível criar " + m_scratch.file("nope/CD.vsimg") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = arguments();
        c.change(args);
        const Outcome outcome = run(args);
        EXPECT_EQ(outcome.status, 3);
        EXPECT_EQ(outcome.message, c.message + "\n");
        EXPECT_FALSE(exists(m_image));
        EXPECT_FALSE(exists(m_map));
    }
}

TEST_F(Discreader, RefusesWhatCouldHarmFilesOrGiveThemToSomeoneElse)
{
    writeFile(m_device, text(testkit::cookedDisc(3)));
    const bool root = ::getuid() == 0;
    const std::string uid = std::to_string(::getuid());
    const std::string otherUid = std::to_string(::getuid() + 1);
    gid_t strangerGroup = 54321;
    {
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        ::getgroups(static_cast<int>(groups.size()), groups.data());
        groups.push_back(::getgid());
        while (std::find(groups.begin(), groups.end(), strangerGroup) != groups.end())
            ++strangerGroup;
    }
    const std::string elsewhere = m_scratch.file("elsewhere");
    const std::string precious = m_scratch.file("precious");

    struct Case {
        const char* name;
        bool onlyAsRoot; // PKEXEC_UID is heeded only when the real user is root
        std::function<void(std::vector<std::string>& args, std::vector<std::string>& env)> prepare;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"link at the image path", false,
         [&](auto&, auto&) { ASSERT_EQ(::symlink(elsewhere.c_str(), m_image.c_str()), 0); },
         "Não foi possível criar " + m_image + ": File exists"},
        {"link to an existing file", false,
         [&](auto&, auto&) {
             writeFile(precious, "keep");
             ASSERT_EQ(::symlink(precious.c_str(), m_image.c_str()), 0);
         },
         "Não foi possível criar " + m_image + ": File exists"},
        {"existing image", false, [&](auto&, auto&) { writeFile(m_image, "keep"); },
         "Não foi possível criar " + m_image + ": File exists"},
        {"existing map", false, [&](auto&, auto&) { writeFile(m_map, "keep"); },
         "Não foi possível criar " + m_map + ": File exists"},
        {"malformed uid", false, [](auto& args, auto&) { args[5] = "abc"; }, "Valor inválido para uid: \"abc\"."},
        {"negative uid", false, [](auto& args, auto&) { args[5] = "-1"; }, "Valor inválido para uid: \"-1\"."},
        {"uid of another user", false, [&](auto& args, auto&) { args[5] = otherUid; },
         "O uid " + otherUid + " não é o do usuário que pediu a leitura (" + uid + ")."},
        {"group the user is not in", false, [&](auto& args, auto&) { args[6] = std::to_string(strangerGroup); },
         "O gid " + std::to_string(strangerGroup) + " não é um grupo do usuário que pediu a leitura."},
        {"malformed attempts", false, [](auto& args, auto&) { args[4] = "3x"; },
         "Valor inválido para tentativas: \"3x\"."},
        {"range beyond 64 bits", false,
         [](auto& args, auto&) {
             args.insert(args.end(), {"--simular-ruins", "99999999999999999999-1"});
         },
         "Valor inválido para --simular-ruins: \"99999999999999999999-1\"."},
        {"pkexec names another user", true, [&](auto&, auto& env) { env.push_back("PKEXEC_UID=" + otherUid); },
         "O uid " + uid + " não é o do usuário que pediu a leitura (" + otherUid + ")."},
        {"malformed PKEXEC_UID", true, [](auto&, auto& env) { env.push_back("PKEXEC_UID=root"); },
         "PKEXEC_UID inválido: \"root\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onlyAsRoot && !root)
            continue;
        for (const std::string& path : {m_image, m_map, m_progress, elsewhere, precious})
            ::unlink(path.c_str());
        std::vector<std::string> args = arguments();
        std::vector<std::string> env;
        c.prepare(args, env);
        struct stat before {};
        const bool imageBefore = ::lstat(m_image.c_str(), &before) == 0;

        const Outcome outcome = run(args, env);
        EXPECT_EQ(outcome.status, 3);
        EXPECT_EQ(outcome.message, c.message + "\n");
        EXPECT_FALSE(exists(elsewhere));
        if (exists(precious)) {
            EXPECT_EQ(contents(precious), "keep");
        }
        if (imageBefore) {
            struct stat after {};
            ASSERT_EQ(::lstat(m_image.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
        } else {
            EXPECT_FALSE(exists(m_image));
        }
        if (std::string(c.name) == "existing map")
            EXPECT_EQ(contents(m_map), "keep");
        else
            EXPECT_FALSE(exists(m_map));
    }
}

TEST_F(Discreader, AsRootItReadsAndWritesWithTheRightsOfTheUserPkexecNames)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::getuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root and the user nobody";
    ASSERT_EQ(::chmod(m_scratch.path().c_str(), 0777), 0);
    writeFile(m_device, text(testkit::cookedDisc(3)));
    std::vector<std::string> args = arguments();
    args[5] = std::to_string(nobody->pw_uid);
    args[6] = std::to_string(nobody->pw_gid);
    const std::vector<std::string> env = {"PKEXEC_UID=" + args[5]};

    // An ordinary file in place of the disc is read only as the user could read it.
    ASSERT_EQ(::chmod(m_device.c_str(), 0600), 0);
    Outcome outcome = run(args, env);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.message, "Não foi possível abrir " + m_device + ": Permission denied\n");
    EXPECT_FALSE(exists(m_image));

    ASSERT_EQ(::chmod(m_device.c_str(), 0644), 0);
    outcome = run(args, env);
    ASSERT_EQ(outcome.status, 0) << outcome.message;
    for (const std::string& path : {m_image, m_map, m_progress}) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_uid, nobody->pw_uid) << path;
        EXPECT_EQ(status.st_gid, nobody->pw_gid) << path;
    }
}

TEST_F(Discreader, PkexecNamingTheCallerIsAccepted)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "PKEXEC_UID is heeded only when the real user is root";
    writeFile(m_device, text(testkit::cookedDisc(3)));
    const Outcome outcome = run(arguments(), {"PKEXEC_UID=0"});
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    EXPECT_TRUE(exists(m_map));
}

// A drive reads and fails 2048-byte sectors one by one; the page cache would
// read and fail them in pairs or more. On a real block device whose sector 101
// cannot be read, the copy keeps sector 100 and 102 (its neighbours in the
// cache's 4 KiB page and folio) and lists 101 alone. The test device is no
// optical drive, which discreader refuses to open with root's rights; so it is
// read by a user who may read it, and refused when run as pkexec runs it.
TEST_F(Discreader, OnARealDeviceOnlyTheUnreadableSectorIsLost)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::getuid() != 0 || !exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root, the user nobody and setpriv";
    const std::vector<std::byte> disc = testkit::cookedDisc(300);
    const std::vector<char> bytes(reinterpret_cast<const char*>(disc.data()),
                                  reinterpret_cast<const char*>(disc.data()) + disc.size());
    for (const std::int64_t bad : {101, 100, 0}) {
        SCOPED_TRACE(bad);
        std::string whyNot;
        const auto device = testkit::FaultyBlockDevice::create(bytes, {bad}, whyNot);
        if (!device)
            GTEST_SKIP() << "cannot make a block device with a failing sector here: " << whyNot;
        for (const std::string& path : {m_image, m_map, m_progress})
            ::unlink(path.c_str());
        ASSERT_EQ(::chmod(m_scratch.path().c_str(), 0777), 0);
        std::vector<std::string> args = arguments("2");
        args[0] = device->path();
        args[5] = std::to_string(nobody->pw_uid);
        args[6] = std::to_string(nobody->pw_gid);

        const Outcome refused = run(args, {"PKEXEC_UID=" + args[5]});
        EXPECT_EQ(refused.status, 3);
        EXPECT_NE(refused.message.find("não é um drive de CD"), std::string::npos) << refused.message;
        EXPECT_FALSE(exists(m_image));

        ASSERT_EQ(::chmod(device->path().c_str(), 0644), 0);
        m_launcher = {"/usr/bin/setpriv", "--reuid=" + args[5], "--regid=" + args[6], "--clear-groups"};
        const Outcome outcome = run(args);
        m_launcher.clear();
        ASSERT_EQ(outcome.status, 0) << outcome.message;
        EXPECT_NE(contents(m_map).find("  \"bad\": [" + std::to_string(bad) + "]\n}\n"), std::string::npos)
            << contents(m_map);
        // A drive of 300 sectors: the last two are never read (and not listed).
        std::string expected = text(disc);
        std::fill(expected.begin() + bad * 2048, expected.begin() + (bad + 1) * 2048, '\0');
        std::fill(expected.begin() + 298 * 2048, expected.end(), '\0');
        EXPECT_TRUE(contents(m_image) == expected) << "the image differs from the readable sectors";
        EXPECT_EQ(contents(m_progress), "300 300 1\n");
    }
}

} // namespace
} // namespace tapegrove
