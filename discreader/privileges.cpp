#include "discreader/privileges.h"

#include "discreader/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tapegrove {

namespace {

// The user's login name and primary group, from the password database.
bool lookUpUser(uid_t uid, std::string& name, gid_t& primary)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr)
            return false;
        name = entry.pw_name;
        primary = entry.pw_gid;
        return true;
    }
}

// primary and the user's supplementary groups from the group database.
std::vector<gid_t> groupList(const std::string& name, gid_t primary)
{
    int count = 32;
    std::vector<gid_t> groups;
    for (;;) {
        groups.resize(static_cast<std::size_t>(count));
        const int wanted = count;
        if (::getgrouplist(name.c_str(), primary, groups.data(), &count) >= 0) {
            groups.resize(static_cast<std::size_t>(count));
            return groups;
        }
        // count now holds the number needed; guard against a list that keeps growing.
        if (count <= wanted)
            count = wanted * 2;
    }
}

std::string idText(unsigned long id)
{
    return std::to_string(id);
}

} // namespace

std::optional<Privileges::Invoker> Privileges::invoker(uid_t realUid, const char* pkexecUid, std::string& error)
{
    // Only pkexec, which runs its program as root, may name the user: an ordinary user who
    // sets the variable gets no say over whose files are written.
    if (realUid != 0 || pkexecUid == nullptr)
        return Invoker{realUid, false};
    const std::optional<std::uint32_t> uid = CommandLine::parseId(pkexecUid);
    if (!uid) {
        error = "PKEXEC_UID inválido: \"" + std::string(pkexecUid) + "\".";
        return std::nullopt;
    }
    return Invoker{*uid, true};
}

std::vector<gid_t> Privileges::groupsOf(const Invoker& invoker)
{
    if (invoker.viaPkexec) {
        std::string name;
        gid_t primary = 0;
        if (!lookUpUser(invoker.uid, name, primary))
            return {};
        return groupList(name, primary);
    }
    std::vector<gid_t> groups(1, ::getgid());
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        groups.resize(1 + static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data() + 1);
        groups.resize(1 + static_cast<std::size_t>(std::max(got, 0)));
    }
    return groups;
}

bool Privileges::checkOwner(const Invoker& invoker, uid_t owner, gid_t group, std::string& error)
{
    if (owner != invoker.uid) {
        error = "O uid " + idText(owner) + " não é o do usuário que pediu a leitura (" + idText(invoker.uid) + ").";
        return false;
    }
    const std::vector<gid_t> groups = groupsOf(invoker);
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
        error = "O gid " + idText(group) + " não é um grupo do usuário que pediu a leitura.";
        return false;
    }
    return true;
}

bool Privileges::dropTo(uid_t owner, gid_t group, std::string& error)
{
    const auto fail = [&error](int code) {
        error = std::string("Não foi possível abrir mão dos privilégios de administrador: ") + std::strerror(code);
        return false;
    };
    if (::geteuid() != 0)
        return ::getuid() == owner && ::geteuid() == owner ? true : fail(EPERM);

    std::string name;
    gid_t primary = 0;
    std::vector<gid_t> groups = lookUpUser(owner, name, primary) ? groupList(name, group) : std::vector<gid_t>{group};
    if (::setgroups(groups.size(), groups.data()) != 0)
        return fail(errno);
    if (::setresgid(group, group, group) != 0)
        return fail(errno);
    if (::setresuid(owner, owner, owner) != 0)
        return fail(errno);

    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0)
        return fail(errno);
    if (ruid != owner || euid != owner || suid != owner || rgid != group || egid != group || sgid != group)
        return fail(EPERM);
    // For good: root must be out of reach now.
    if (owner != 0 && (::setuid(0) == 0 || ::seteuid(0) == 0))
        return fail(EPERM);
    return true;
}

} // namespace tapegrove
