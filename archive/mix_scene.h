#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tapegrove {

// One of the recorder's mixer scenes: the V-Track each track plays.
struct MixScene {
    int index = 0;                 // 0 = the mix as saved, 1-8 = stored scenes
    std::array<int, 16> vtracks{}; // V-Track (1-16) of tracks 1-16
    bool lastUsed = false;         // the stored scene last used on the recorder

    int id() const { return index; }
    // "Mix ao salvar" for index 0, else "Cena <index>".
    QString title() const;
    // "track-vtrack" for each track: the AudioTrack ids the scene plays,
    // whether or not the song has events on them.
    QStringList trackIDs() const;

    friend bool operator==(const MixScene&, const MixScene&) = default;
};

} // namespace tapegrove
