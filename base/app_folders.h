#pragma once

#include <QString>

namespace tapegrove {

// The user's folders of this application, each created when it is asked for
// (a failure to create it shows up when something is written there).
namespace AppFolders {

// User data that must survive: the stores, templates and groups.
QString data();
// What can be rebuilt at any time: waveforms, the mixer's decoded audio.
QString cache();

} // namespace AppFolders

} // namespace tapegrove
