/*
 * Derives everything the scenes tab shows from plain data, with no widgets. A ColorMap built from
 * the groups gives each V-Track a colour. The card and detail functions turn a scene and its
 * content into the value structs the card and panel widgets compare and draw. The sparse test
 * feeds the card's mark, help and opacity, and the warning in the missing text.
 */
#include "ui/scenes/scene_rules.h"

#include "model/group_colors.h"
#include "ui/ui_text.h"

namespace tapegrove::SceneRules {

// Groups are visited in vector order and each group's ids in list order. Insertion order therefore
// decides which group an id keeps.
ColorMap colorMap(const std::vector<TrackGroup>& groups)
{
    ColorMap colors;
    for (const TrackGroup& group : groups) {
        for (const QString& id : group.trackIDs)
            colors.emplace(id, group.colorIndex); // keeps an earlier group's entry
    }
    return colors;
}

QColor trackColor(const ColorMap& colors, const QString& trackID)
{
    const auto found = colors.find(trackID);
    // groupColor is looked up by index, and its rgb value becomes a QColor.
    return QColor::fromRgb(groupColor(found == colors.end() ? 0 : found->second).rgb);
}

bool sparse(const SceneContent& content)
{
    // The test is strictly fewer: 4 present against 4 missing is not sparse, 0 against 1 is, and 0
    // against 0 is not.
    return content.present.size() < content.missing.size();
}

bool showsNoScenesNotice(std::size_t scenes)
{
    // A count of 1 or less means only the mix as saved, index 0, is present.
    return scenes <= 1;
}

QString noScenesNotice()
{
    return uiText("Nenhuma cena gravada nesta música — só o mix de quando foi salva.");
}

QString cardHelp(const MixScene& scene, bool sparse)
{
    // The mix as saved always gets this fixed text, whatever its lastUsed or sparse flags.
    if (scene.index == 0)
        return uiText("Como o mixer estava quando a música foi salva");
    QString help = uiFormat("Cena %lld gravada no VS", static_cast<long long>(scene.index));
    if (scene.lastUsed)
        help += uiText(" (a última usada)");
    if (sparse)
        help += uiText(" — quase toda vazia: provavelmente herdada de outra música");
    return help;
}

CardLook card(const MixScene& scene, const SceneContent& content, const ColorMap& colors, bool active)
{
    CardLook look;
    look.title = scene.title();
    look.lastUsed = scene.lastUsed;
    look.sparse = sparse(content);
    look.active = active;
    // Missing pairs are written first and present tracks second. A track with both therefore shows
    // its group colour. Track numbers outside 1 to 16 are ignored, and track 5 maps to cells[4].
    for (const auto& [track, vtrack] : content.missing) {
        if (track >= 1 && track <= 16)
            look.cells[static_cast<std::size_t>(track - 1)] = Cell{Cell::Fill::Missing, {}, 0.35};
    }
    for (const AudioTrack& present : content.present) {
        if (present.track >= 1 && present.track <= 16)
            look.cells[static_cast<std::size_t>(present.track - 1)] =
                Cell{Cell::Fill::Group, trackColor(colors, present.id()), 1.0};
    }
    look.count = uiFormat("%lld V-Track(s) com áudio", static_cast<long long>(content.present.size()));
    look.help = cardHelp(scene, look.sparse);
    // A sparse card is faded to 0.55. Otherwise it is drawn fully opaque.
    look.opacity = look.sparse ? 0.55 : 1.0;
    return look;
}

QString missingText(const SceneContent& content)
{
    // With no missing pairs the text is empty. Such content can never be sparse, so no warning is
    // lost.
    if (content.missing.empty())
        return {};
    QString text;
    if (sparse(content))
        text += uiText("Cena quase toda vazia — provavelmente herdada de outra música. ");
    text += uiText("Sem áudio nesta cena: ");
    QStringList pairs;
    for (const auto& [track, vtrack] : content.missing)
        pairs.append(uiFormat("P%lld·V%lld", static_cast<long long>(track), static_cast<long long>(vtrack)));
    // The pairs are joined by two spaces, as in "P5·V1  P11·V16".
    return text + pairs.join(QStringLiteral("  "));
}

Actions actions(const SceneContent& content, bool busy)
{
    const bool some = !content.present.empty();
    // Listen and export need audio and an idle model. Mark needs audio only. Showing the tracks is
    // always allowed.
    return Actions{some && !busy, true, some, some && !busy};
}

DetailLook detail(const MixScene& scene, const SceneContent& content, const ColorMap& colors, bool busy)
{
    DetailLook look;
    look.title = scene.title();
    for (const AudioTrack& present : content.present) {
        Chip chip{trackColor(colors, present.id()), {}, {}};
        // A non-empty user name shows as the name plus an unpadded place such as "P3·V2". Without
        // one, the chip shows a zero-padded "P03 · V02" and no place.
        if (present.name && !present.name->isEmpty()) {
            chip.name = *present.name;
            chip.place = uiFormat("P%d·V%d", present.track, present.vtrack);
        } else {
            chip.name = uiFormat("P%02d · V%02d", present.track, present.vtrack);
        }
        look.chips.push_back(std::move(chip));
    }
    look.missing = missingText(content);
    look.actions = actions(content, busy);
    return look;
}

} // namespace tapegrove::SceneRules
