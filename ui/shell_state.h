#pragma once

#include "ui/shell_features.h"

namespace tapegrove {

class TapegroveModel;

// The few facts of the model that the menus, the toolbar and the start page
// decide their enabled states from, taken in one go so the rules are plain
// functions of values.
struct ShellState {
    bool busy = false;
    bool hasSong = false;       // a current song is selected
    bool songSupported = false; // its recording mode can be decoded
    int songCount = 0;          // entries of the song list
    bool recentEmpty = true;    // no recent images to reopen
    bool mixerPreparing = false;
    ShellFeatures features;

    friend bool operator==(const ShellState&, const ShellState&) = default;
};

ShellState shellState(const TapegroveModel& model, const ShellFeatures& features);

} // namespace tapegrove
