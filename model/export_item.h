#pragma once

#include "archive/song_model.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tapegrove {

// One WAV file of an export or migration run.
struct ExportItem {
    std::vector<AudioTrack> tracks; // one (mono) or two (stereo: left, right); never empty
    QString folder;                 // relative to the run's root folder
    QString prefix;                 // starts the file stem; already safe as a file name
    QString group;                  // the group or scene as shown to the user

    // The file stem, without extension: "<prefix> - P03 V01",
    // "<prefix> - <name> (P03 V01)", "<prefix> - P05-06 V02 estereo",
    // "<prefix> - <name> (P05-06 V02)". A stem that would make the file's name
    // pass the file system's limit loses the end of its name part, never the
    // track numbers.
    QString base() const;

    friend bool operator==(const ExportItem&, const ExportItem&) = default;
};

// One folder's block of a WAV run's plan lines.
struct ExportSection {
    QString folder;    // the items whose folder equals it are listed under it
    QString header;    // the block's first line
    QStringList notes; // lines after the block's files

    friend bool operator==(const ExportSection&, const ExportSection&) = default;
};

} // namespace tapegrove
