#include "model/waveforms_and_previews.h"

#include "model/grouping.h"
#include "model/mixer_wiring.h"
#include "model/selected_song.h"
#include "model/song_library.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "playback/waveform_builder.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>

namespace tapegrove {

namespace {

// Below the loaders, previews and exports waiting in the shared pool.
constexpr int kWaveformPriority = -1;

} // namespace

WaveformsAndPreviews::~WaveformsAndPreviews()
{
    m_wavesFlag->cancel();
    for (std::future<void>& job : m_waveJobs)
        job.wait();
}

void WaveformsAndPreviews::setWaves(std::map<QString, TrackWave> value)
{
    publish(m_waves, std::move(value), &TapegroveModel::wavesChanged);
}

void WaveformsAndPreviews::setWave(const QString& id, TrackWave wave)
{
    const auto [entry, added] = m_waves.try_emplace(id, std::move(wave));
    if (!added) {
        if (entry->second == wave)
            return;
        entry->second = std::move(wave);
    }
    changed(&TapegroveModel::wavesChanged);
}

void WaveformsAndPreviews::setWavesProgress(double value)
{
    publish(m_wavesProgress, value, &TapegroveModel::wavesProgressChanged);
}

void WaveformsAndPreviews::clear()
{
    m_wavesFlag->cancel();
    setWaves({});
    setWavesProgress(1.0);
}

void WaveformsAndPreviews::computeWaveforms()
{
    m_wavesFlag->cancel();
    setWaves({});
    const ProjectChoice* selected = library().choice();
    if (!selected || !selected->project.supported()) {
        setWavesProgress(1.0);
        return;
    }
    // Copies for the worker, taken before any change signal can alter the list.
    const ImageRef image = selected->image;
    const MusicProject project = selected->project;
    if (std::optional<WaveformBuilder::Waves> cached = waveformBuilder().loadCache(project)) {
        setWaves(std::move(*cached));
        setWavesProgress(1.0);
        return;
    }
    std::vector<AudioTrack> work;
    std::set<QString> named;
    for (const TrackGroup& shown : selectedSong().groups()) {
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
    QObject* context = &model();
    WaveformsAndPreviews* part = this;
    QThreadPool::globalInstance()->start(
        QRunnable::create(
            [context, part, done, flag, work = std::move(work), image, project, builder = sharedWaveformBuilder()]() {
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
                        context,
                        [part, flag, id = track.id(), wave = std::move(wave), fraction]() mutable {
                            if (flag->cancelled())
                                return;
                            part->setWave(id, std::move(wave));
                            part->setWavesProgress(fraction);
                        },
                        Qt::QueuedConnection);
                }
                if (!flag->cancelled())
                    builder->saveCache(built, project);
                done->set_value();
            }),
        kWaveformPriority);
}

void WaveformsAndPreviews::previewTracks(const std::vector<AudioTrack>& tracks, const QString& label)
{
    const ProjectChoice* selected = library().choice();
    if (selected && !tracks.empty())
        player().previewGroup(selected->image, selected->project, tracks, label);
}

void WaveformsAndPreviews::playSelection()
{
    if (model().mainTab() == TapegroveModel::MainTab::Mixer && !engine().ready()) {
        mixerWiring().prepareMixer(true);
        return;
    }
    if (mixerWiring().mixerTransport() && engine().ready()) {
        if (engine().playing())
            engine().pause();
        else
            engine().play();
        return;
    }
    if (!player().title().isEmpty() && !player().preparing() && player().duration() > player().position()) {
        player().toggle();
        return;
    }
    const ProjectChoice* selected = library().choice();
    if (!selected)
        return;
    const SelectedSong& song = selectedSong();
    const std::optional<InspectedItem>& inspected = song.inspected();
    if (inspected && inspected->kind == InspectedItem::Kind::Group) {
        if (const std::optional<std::size_t> index = song.groupIndex(inspected->id)) {
            const TrackGroup& group = song.groups()[*index];
            previewTracks(song.visibleTracks(group), Grouping::displayName(group, selected->project));
        }
        return;
    }
    if (inspected && inspected->kind == InspectedItem::Kind::Track) {
        if (const std::optional<AudioTrack> track = song.track(inspected->id))
            previewTrack(*track);
        return;
    }
    if (const std::optional<MixScene> active = song.activeSceneValue()) {
        playScene(*active);
        return;
    }
    if (!song.scenes().empty()) {
        playScene(song.scenes().front());
        return;
    }
    std::vector<AudioTrack> everything;
    for (const TrackGroup& shown : song.visibleGroups()) {
        for (AudioTrack& member : song.visibleTracks(shown))
            everything.push_back(std::move(member));
    }
    previewTracks(everything, selected->project.name);
}

void WaveformsAndPreviews::playGroup(const TrackGroup& group)
{
    if (const ProjectChoice* selected = library().choice())
        previewTracks(selectedSong().visibleTracks(group), Grouping::displayName(group, selected->project));
}

void WaveformsAndPreviews::playScene(const MixScene& scene)
{
    if (mixerWiring().mixerTransport() && engine().ready()) {
        mixerWiring().mixerScene(scene);
        if (!engine().playing())
            engine().play();
        return;
    }
    previewTracks(selectedSong().content(scene).present, scene.title());
}

void WaveformsAndPreviews::previewTrack(const AudioTrack& track)
{
    if (const ProjectChoice* selected = library().choice())
        player().preview(selected->image, selected->project, track);
}

} // namespace tapegrove
