// The shared library as a host sees it: exactly the listed exports, a SONAME,
// and a header that C compiles.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

extern "C" int takecodecHeaderCheck(void);

namespace {

std::string output(const std::string& command)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return text;
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        text.append(buffer.data(), n);
    ::pclose(pipe);
    return text;
}

TEST(Library, ExportsExactlyTheInterface)
{
    const std::string symbols = output("nm -D --defined-only '" TAKECODEC_LIBRARY_PATH "'");
    ASSERT_FALSE(symbols.empty());
    std::set<std::string> exported;
    std::istringstream lines(symbols);
    std::string address, type, name;
    while (lines >> address >> type >> name) {
        // Sanitizer builds add their own runtime hooks.
        if (name.rfind("__", 0) != 0)
            exported.insert(name);
    }
    const std::set<std::string> expected{
        "vs_decode_counting", "vs_decode",      "decodeMT1",     "decodeMT2", "decodeMTP",
        "decodeM16",          "decodeM24",      "decodeCDR",     "patterns",  "vs_meters_create",
        "vs_meters_destroy",  "vs_meters_peak", "vs_meters_take"};
    EXPECT_EQ(exported, expected);
}

TEST(Library, HasASoname)
{
    EXPECT_NE(output("objdump -p '" TAKECODEC_LIBRARY_PATH "'").find("SONAME               libtakecodec.so.0"),
              std::string::npos);
}

TEST(Library, HeaderIsPlainC)
{
    EXPECT_EQ(takecodecHeaderCheck(), 1);
}

} // namespace
