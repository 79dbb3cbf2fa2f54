// Writes the demo backup that scripts/run.sh opens:
//   tapegrove_demo_backup FOLDER   -> FOLDER/CD.ibq and FOLDER/CD.ibp
#include "testing/demo_backup.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s PASTA\n", argv[0]);
        return 2;
    }
    try {
        const QString image = tapegrove::testkit::writeDemoBackup(QString::fromLocal8Bit(argv[1]));
        std::printf("%s\n", image.toLocal8Bit().constData());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
