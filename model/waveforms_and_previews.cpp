// Waveform overviews of the selected song, and what the play buttons play.
#include "model/tapegrove_model.h"

#include "model/grouping.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "playback/waveform_builder.h"

#include <QRunnable>
#include <QThreadPool>

namespace tapegrove {

namespace {

// Below the loaders, previews and exports waiting in the shared pool.
constexpr int kWaveformPriority = -1;

} // namespace

void TapegroveModel::computeWaveforms()
{
    m_wavesFlag->cancel();
    setWaves({});
    const std::optional<ProjectChoice> selected = choice();
    if (!selected || !selected->project.supported()) {
        setWavesProgress(1.0);
        return;
    }
    const MusicProject& project = selected->project;
    if (std::optional<WaveformBuilder::Waves> cached = m_waveforms->loadCache(project)) {
        setWaves(std::move(*cached));
        setWavesProgress(1.0);
        return;
    }
    std::vector<AudioTrack> work;
    std::set<QString> named;
    for (const TrackGroup& shown : m_groups) {
        for (const QString& id : shown.trackIDs) {
            named.insert(id);
            const auto found = std::find_if(project.tracks.begin(), project.tracks.end(),
                                            [&](const AudioTrack& t) { return t.id() == id; });
            if (found != project.tracks.end())
                work.push_back(*found);
        }
    }
    for (const AudioTrack& loose : project.tracks) {
        if (named.count(loose.id()) == 0)
            work.push_back(loose);
    }

    // A song without V-Tracks has nothing to wait for; no worker would ever
    // report the end, and the progress indicator would stay up.
    if (work.empty()) {
        setWavesProgress(1.0);
        return;
    }
    auto flag = std::make_shared<CancellationFlag>();
    m_wavesFlag = flag;
    setWavesProgress(0);

    // Finished workers are joined here; the destructor joins the rest.
    std::erase_if(m_waveJobs, [](const std::future<void>& job) {
        return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    auto done = std::make_shared<std::promise<void>>();
    m_waveJobs.push_back(done->get_future());
    TapegroveModel* model = this;
    QThreadPool::globalInstance()->start(
        QRunnable::create(
            [model, done, flag, work = std::move(work), image = selected->image, project, builder = m_waveforms]() {
                WaveformBuilder::Waves built;
                const double count = static_cast<double>(work.size());
                for (std::size_t i = 0; i < work.size(); ++i) {
                    if (flag->cancelled())
                        break;
                    const AudioTrack& track = work[i];
                    TrackWave wave = builder->build(*image, project, track, [&flag] { return flag->cancelled(); });
                    built[track.id()] = wave;
                    const double fraction = static_cast<double>(i + 1) / count;
                    QMetaObject::invokeMethod(
                        model,
                        [model, flag, id = track.id(), wave = std::move(wave), fraction]() mutable {
                            if (flag->cancelled())
                                return;
                            WaveMap waves = model->waves();
                            waves[id] = std::move(wave);
                            model->setWaves(std::move(waves));
                            model->setWavesProgress(fraction);
                        },
                        Qt::QueuedConnection);
                }
                if (!flag->cancelled())
                    builder->saveCache(built, project);
                done->set_value();
            }),
        kWaveformPriority);
}

void TapegroveModel::previewTracks(const std::vector<AudioTrack>& tracks, const QString& label)
{
    const std::optional<ProjectChoice> selected = choice();
    if (selected && !tracks.empty())
        m_previewPlayer->previewGroup(selected->image, selected->project, tracks, label);
}

void TapegroveModel::playSelection()
{
    if (m_mainTab == MainTab::Mixer && !m_mixer->ready()) {
        prepareMixer(true);
        return;
    }
    if (m_mixerTransport && m_mixer->ready()) {
        if (m_mixer->playing())
            m_mixer->pause();
        else
            m_mixer->play();
        return;
    }
    if (!m_previewPlayer->title().isEmpty() && !m_previewPlayer->preparing()
        && m_previewPlayer->duration() > m_previewPlayer->position()) {
        m_previewPlayer->toggle();
        return;
    }
    const std::optional<ProjectChoice> selected = choice();
    if (!selected)
        return;
    if (m_inspected && m_inspected->kind == InspectedItem::Kind::Group) {
        if (const std::optional<std::size_t> index = groupIndex(m_inspected->id))
            previewTracks(visibleTracks(m_groups[*index]), Grouping::displayName(m_groups[*index], selected->project));
        return;
    }
    if (m_inspected && m_inspected->kind == InspectedItem::Kind::Track) {
        if (const std::optional<AudioTrack> inspected = track(m_inspected->id))
            previewTrack(*inspected);
        return;
    }
    if (const std::optional<MixScene> active = activeSceneValue()) {
        playScene(*active);
        return;
    }
    if (!m_scenes.empty()) {
        playScene(m_scenes.front());
        return;
    }
    std::vector<AudioTrack> everything;
    for (const TrackGroup& shown : visibleGroups()) {
        for (AudioTrack& member : visibleTracks(shown))
            everything.push_back(std::move(member));
    }
    previewTracks(everything, selected->project.name);
}

void TapegroveModel::playGroup(const TrackGroup& group)
{
    if (const std::optional<ProjectChoice> selected = choice())
        previewTracks(visibleTracks(group), Grouping::displayName(group, selected->project));
}

void TapegroveModel::playScene(const MixScene& scene)
{
    if (m_mixerTransport && m_mixer->ready()) {
        mixerScene(scene);
        if (!m_mixer->playing())
            m_mixer->play();
        return;
    }
    previewTracks(content(scene).present, scene.title());
}

void TapegroveModel::previewTrack(const AudioTrack& track)
{
    if (const std::optional<ProjectChoice> selected = choice())
        m_previewPlayer->preview(selected->image, selected->project, track);
}

} // namespace tapegrove
