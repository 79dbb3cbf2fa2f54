#pragma once

#include "archive/mix_scene.h"
#include "model/model_types.h"
#include "model/track_group.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tapegrove {

// The scenes tab's texts, marks, colours and enable rules, as pure functions
// of the scene, its content and the song's groups.
namespace SceneRules {

// V-Track id -> group colour index; the first group listing an id wins.
using ColorMap = std::map<QString, std::int64_t>;
ColorMap colorMap(const std::vector<TrackGroup>& groups);
// The group colour of a V-Track; a V-Track in no group takes colour 0.
QColor trackColor(const ColorMap& colors, const QString& trackID);

// Fewer V-Tracks with audio than V-Tracks pointed at without it: most likely
// left over from another song.
bool sparse(const SceneContent& content);

// Shown above the cards while the song has no stored scene beyond the mix as saved.
bool showsNoScenesNotice(std::size_t scenes);
QString noScenesNotice();

// One cell of a card's strip of the 16 tracks.
struct Cell {
    enum class Fill { Group, Missing, Empty };
    Fill fill = Fill::Empty;
    QColor color;          // the V-Track's group colour, for Fill::Group
    double opacity = 0.08; // of the secondary style, for the other fills

    friend bool operator==(const Cell&, const Cell&) = default;
};

struct CardLook {
    QString title;
    bool lastUsed = false; // the star
    bool sparse = false;   // the triangle, and the whole card faded
    bool active = false;
    std::array<Cell, 16> cells{};
    QString count; // "4 V-Track(s) com áudio"
    QString help;  // tooltip
    double opacity = 1.0;

    friend bool operator==(const CardLook&, const CardLook&) = default;
};
CardLook card(const MixScene& scene, const SceneContent& content, const ColorMap& colors, bool active);
QString cardHelp(const MixScene& scene, bool sparse);

// One V-Track of the detail panel's grid.
struct Chip {
    QColor color;
    QString name;  // the user's name, else "P01 · V02"
    QString place; // "P1·V2" beside a user's name, else empty

    friend bool operator==(const Chip&, const Chip&) = default;
};

// Which of the detail panel's four actions are enabled.
struct Actions {
    bool listen = false;
    bool showInTracks = true;
    bool mark = false;
    bool exportScene = false;

    friend bool operator==(const Actions&, const Actions&) = default;
};

struct DetailLook {
    QString title;
    std::vector<Chip> chips;
    QString missing; // empty when nothing is missing
    Actions actions;
};
DetailLook detail(const MixScene& scene, const SceneContent& content, const ColorMap& colors, bool busy);
// "Sem áudio nesta cena: P3·V2  P5·V1", after the sparse warning when sparse; empty without missing pairs.
QString missingText(const SceneContent& content);
Actions actions(const SceneContent& content, bool busy);

} // namespace SceneRules
} // namespace tapegrove
