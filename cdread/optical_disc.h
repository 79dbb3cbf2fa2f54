#pragma once

#include <QString>

#include <cstdint>

namespace tapegrove {

// One disc found in a drive, or the test file offered in place of one.
struct OpticalDisc {
    QString id;   // the kernel's name of the drive (sr0), or "teste" for the test file
    QString name; // the medium's label, else the id; "Teste: " and the file name for the test file
    std::int64_t bytes = 0;
    QString media; // CD-R, CD-RW, CD-ROM, DVD…, else "CD"; "arquivo" for the test file

    // The block device a real disc is read from.
    QString rawDevice() const { return QStringLiteral("/dev/") + id; }

    friend bool operator==(const OpticalDisc&, const OpticalDisc&) = default;
};

} // namespace tapegrove
