// The export sheet's actions: they turn the selected song's groups or scenes
// into the plan of a WAV run.

#include "model/export_planning.h"
#include "model/export_runs.h"
#include "model/migrations.h"
#include "model/grouping.h"
#include "model/song_library.h"

#include <QMetaObject>

#include <set>

namespace tapegrove {

namespace {

// The group's V-Tracks in the song's track order (the group lists them in its own order).
std::vector<AudioTrack> inSongOrder(const std::vector<AudioTrack>& tracks, const MusicProject& song)
{
    std::set<QString> ids;
    for (const AudioTrack& track : tracks)
        ids.insert(track.id());
    std::vector<AudioTrack> ordered;
    for (const AudioTrack& track : song.tracks) {
        if (ids.count(track.id()))
            ordered.push_back(track);
    }
    return ordered;
}

} // namespace

void ExportRuns::performExport()
{
    model().setShowExport(false);
    // After the sheet has closed.
    QMetaObject::invokeMethod(
        &model(),
        [this] {
            if (model().exportFormat() != TapegroveModel::ExportFormat::Wav) {
                // The export formats after WAV are the migration targets, in the same order.
                migrations().migrateFromSheet(static_cast<TapegroveModel::MigrationTarget>(
                    static_cast<int>(model().exportFormat()) - 1));
                return;
            }
            if (!model().destination())
                chooseDestination();
            if (!model().destination())
                return;
            switch (model().exportScope()) {
                case TapegroveModel::ExportScope::All:
                    exportEverything();
                    break;
                case TapegroveModel::ExportScope::Marked:
                    convert(std::nullopt);
                    break;
                case TapegroveModel::ExportScope::Scenes:
                    exportScenes(model().scenes());
                    break;
            }
        },
        Qt::QueuedConnection);
}

void ExportRuns::chooseDestination()
{
    OpenPanelOptions options;
    options.title = QStringLiteral("Pasta dos WAVs");
    options.foldersOnly = true;
    options.mayCreateFolders = true;
    const std::optional<QStringList> chosen = model().panels().open(options);
    if (!chosen)
        return;
    model().setDestination(chosen->isEmpty() ? std::nullopt : std::optional<QString>(chosen->front()));
}

void ExportRuns::exportEverything()
{
    std::set<QString> ids;
    for (const TrackGroup& group : model().groups()) {
        for (const AudioTrack& track : model().tracks(group))
            ids.insert(track.id());
    }
    convert(ids);
}

void ExportRuns::convert(const std::optional<std::set<QString>>& only)
{
    const ProjectChoice* choice = library().choice();
    if (!choice)
        return;
    const MusicProject& song = choice->project;
    const std::set<QString> wanted = only ? *only : model().selectedTracks();
    std::vector<ExportItem> items;
    std::vector<ExportSection> sections;
    const std::vector<TrackGroup>& groups = model().groups();
    for (std::size_t n = 0; n < groups.size(); ++n) {
        const TrackGroup& group = groups[n];
        const QString name = Grouping::displayName(group, song);
        const QString folder = ExportPlanning::folderName(static_cast<int>(n), name);
        std::vector<AudioTrack> picked;
        for (const AudioTrack& track : inSongOrder(model().tracks(group), song)) {
            if (wanted.count(track.id()))
                picked.push_back(track);
        }
        // An empty group still counts, so folder numbers follow the group list.
        if (picked.empty())
            continue;
        sections.push_back(ExportSection{
            folder, folder + QStringLiteral("  [") + Grouping::describe(group, song) + QLatin1Char(']'), {}});
        for (const AudioTrack& track : picked)
            items.push_back(ExportItem{{track}, folder, folder, name});
    }
    runExport(items, sections, QStringLiteral("Grupos — ") + song.name);
}

void ExportRuns::exportScenes(const std::vector<MixScene>& scenes)
{
    const ProjectChoice* choice = library().choice();
    if (!choice)
        return;
    std::vector<ExportItem> items;
    std::vector<ExportSection> sections;
    for (const MixScene& scene : scenes) {
        const QString folder = scene.index == 0 ? QStringLiteral("00 Mix ao salvar")
                                                : QString::asprintf("%02d Cena %d", scene.index, scene.index);
        const QString title =
            scene.index == 0 ? QStringLiteral("Mix ao salvar") : QStringLiteral("Cena ") + QString::number(scene.index);
        const SceneContent content = model().content(scene);
        QString header = folder;
        if (scene.lastUsed)
            header += QStringLiteral("  (última cena usada)");
        QStringList notes;
        for (const auto& [track, vtrack] : content.missing)
            notes.append(QString::asprintf("(pista %02d aponta para V-Track %02d, que está vazia)", track, vtrack));
        sections.push_back(ExportSection{folder, header, notes});
        for (const AudioTrack& track : content.present)
            items.push_back(ExportItem{{track}, folder, title, scene.title()});
    }
    runExport(items, sections, QStringLiteral("Cenas — ") + choice->project.name);
}

} // namespace tapegrove
