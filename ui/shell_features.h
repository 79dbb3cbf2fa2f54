#pragma once

namespace tapegrove {

// Which services behind the window's commands exist in this build. A command
// whose service is missing is shown disabled rather than pretending to work;
// each service switches its flag on when it lands.
struct ShellFeatures {
    bool preview = false;         // the preview player plays V-Tracks, groups and scenes
    bool mixer = false;           // the real-time mixer prepares, plays and seeks
    bool cdReading = false;       // the read-CD sheet and ejecting the disc
    bool exportSheet = false;     // the export sheet and the WAV export run
    bool migrations = false;      // the DAW project migrations and combined songs
    bool folderPanels = false;    // choosing the WAV and Ableton folders
    bool abletonTemplate = false; // choosing the Ableton template
    bool projectInfo = false;     // saving the project-information folder

    // Everything present: what tests of the rules start from.
    static ShellFeatures all() { return {true, true, true, true, true, true, true, true}; }

    friend bool operator==(const ShellFeatures&, const ShellFeatures&) = default;
};

} // namespace tapegrove
