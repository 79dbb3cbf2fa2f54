#pragma once
// Test-only: a scratch folder and whole-file reads and writes.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <ftw.h>

namespace tapegrove::testkit {

// A fresh folder under /tmp, removed with everything in it (links not followed).
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = "/tmp/discreader_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        if (!m_path.empty())
            ::nftw(
                m_path.c_str(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace tapegrove::testkit
