#pragma once

#include "cdread/copy_outcome.h"
#include "cdread/optical_disc.h"
#include "model/project_choice.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tapegrove {

// What the read-CD sheet shows and allows, from the reader's and the model's state.
namespace ReadCDView {

enum class Page { Setup, Reading, Done };
Page page(const CDPhase& phase);

// The line of one disc in the picker: name · media · size (id).
QString discChoice(const OpticalDisc& disc);
// A size in whole megabytes of 1,048,576 bytes, the unit CDs are sold in
// ("700 MB"): the figure the reading row gives the same disc.
QString megabytes(std::int64_t bytes);
// Shown instead of the picker while no disc is listed.
QString noDiscText(bool scanning);

bool canRescan(bool scanning);
bool canEject(bool scanning, bool reading);
bool canStart(const std::optional<QString>& selected, const std::optional<QString>& folder);
// Names the attempts beside the box that shows their number.
QString retriesLabel();

// A line with a symbol in a tone.
enum class Tone { Secondary, Red, Orange, Green };
struct Notice {
    QString text;
    QString symbol; // a theme icon name
    Tone tone = Tone::Secondary;
    friend bool operator==(const Notice&, const Notice&) = default;
};
// The failure or cancellation above the setup; absent otherwise.
std::optional<Notice> setupNotice(const CDPhase& phase);
QString privilegeNote();

double progressFraction(std::int64_t done, std::int64_t total);
QString megabytesRow(std::int64_t done, std::int64_t total);
Notice readingNotice(std::int64_t bad);
QString slowSectorsNote();

// `noSong`: the copy is over and not one song of it could be opened, so there
// is no report for the affected parts to appear in.
Notice doneNotice(std::int64_t bad, bool noSong);
// Whether the model holds the image: it is opened only once a song of it is in the list.
bool imageInList(const ChoiceList& choices, const QString& image);
// Whether the copy has ended and its image, loaded already, gave the list no song.
bool copyOpenedNoSong(const CDPhase& phase, const ChoiceList& choices, bool modelBusy);
// Said on the start page while such a copy is the reader's last word.
QString noSongNotice();
QString openedText(bool inList, bool modelBusy);
bool canEjectDone(const std::optional<QString>& selected);
QString revealTitle();

// Asked before quitting while a copy runs.
QString quitQuestion();

} // namespace ReadCDView
} // namespace tapegrove
