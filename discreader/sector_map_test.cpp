#include "discreader/sector_map.h"

#include "discreader/test_files.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tapegrove {
namespace {

TEST(SectorMap, PathReplacesOnlyAFinalVsimg)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/x/CD.vsimg", "/x/CD.vsmap"},
        {"/x/disco.img", "/x/disco.img.vsmap"},
        {"/x/CD.VSIMG", "/x/CD.VSIMG.vsmap"},
        {"/x/CD.vsimg.bak", "/x/CD.vsimg.bak.vsmap"},
        {"/a.vsimg/CD", "/a.vsimg/CD.vsmap"},
        {"CD", "CD.vsmap"},
        {".vsimg", ".vsmap"},
    };
    for (const auto& [image, map] : cases)
        EXPECT_EQ(SectorMap::mapPath(image), map) << image;
}

TEST(SectorMap, TextKeepsItsOrderAndLayout)
{
    std::tm created{};
    created.tm_year = 2026 - 1900;
    created.tm_mon = 2;
    created.tm_mday = 7;
    created.tm_hour = 9;
    created.tm_min = 5;
    created.tm_sec = 3;
    const std::vector<std::int64_t> bad = {100, 101, 4000000000};
    EXPECT_EQ(SectorMap::text(300, 3, created, bad),
              "{\n"
              "  \"format\": \"vsimg-1\",\n"
              "  \"sectorSize\": 2048,\n"
              "  \"sectors\": 300,\n"
              "  \"retries\": 3,\n"
              "  \"created\": \"2026-03-07T09:05:03\",\n"
              "  \"bad\": [100, 101, 4000000000]\n"
              "}\n");
    EXPECT_EQ(SectorMap::text(1, 20, created, {}),
              "{\n"
              "  \"format\": \"vsimg-1\",\n"
              "  \"sectorSize\": 2048,\n"
              "  \"sectors\": 1,\n"
              "  \"retries\": 20,\n"
              "  \"created\": \"2026-03-07T09:05:03\",\n"
              "  \"bad\": []\n"
              "}\n");
}

class SectorMapWrite : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_scratch.valid()); }

    testkit::ScratchFolder m_scratch;
};

TEST_F(SectorMapWrite, WritesTheTextWithMode0644WhateverTheMask)
{
    const std::string path = m_scratch.file("CD.vsmap");
    const mode_t mask = ::umask(077);
    std::string error;
    const bool written = SectorMap::write(path, "{}\n", ::getuid(), ::getgid(), error);
    ::umask(mask);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(testkit::readFile(path), "{}\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(status.st_uid, ::getuid());
}

TEST_F(SectorMapWrite, NeverReplacesAFileNorFollowsALink)
{
    const std::string existing = m_scratch.file("existing.vsmap");
    testkit::writeFile(existing, "keep");
    const std::string target = m_scratch.file("target");
    const std::string link = m_scratch.file("link.vsmap");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    for (const std::string& path : {existing, link}) {
        std::string error;
        EXPECT_FALSE(SectorMap::write(path, "{}\n", ::getuid(), ::getgid(), error));
        EXPECT_EQ(error, "Não foi possível criar " + path);
    }
    EXPECT_EQ(testkit::readFile(existing), "keep");
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
}

TEST_F(SectorMapWrite, AMapCutShortIsAFailureAndIsRemoved)
{
    // A file size limit stands in for a full disk: the write stops after 10 bytes.
    const std::string path = m_scratch.file("CD.vsmap");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = SectorMap::write(path, std::string(100, ' '), ::getuid(), ::getgid(), error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, "Erro gravando o mapa " + path + ": File too large");
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

} // namespace
} // namespace tapegrove
