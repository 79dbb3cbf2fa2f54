#include "discreader/disc_reader.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        return tapegrove::DiscReader::run(arguments, std::getenv("PKEXEC_UID"));
    } catch (const std::bad_alloc&) {
        // The list of bad sectors outgrew memory: stop in order rather than write past it.
        std::fputs("Memória insuficiente.\n", stderr);
        return tapegrove::DiscReader::Failed;
    }
}
