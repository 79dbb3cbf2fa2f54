#include "model/tapegrove_model.h"

#include "base/assign_changed.h"
#include "cdread/cd_reader.h"
#include "model/export_runs.h"
#include "model/job_status.h"
#include "model/migrations.h"
#include "model/mixer_wiring.h"
#include "model/model_text.h"
#include "model/selected_song.h"
#include "model/sessions.h"
#include "model/song_library.h"
#include "model/waveforms_and_previews.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "playback/waveform_builder.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStorageInfo>

#include <stdexcept>

namespace tapegrove {

namespace {

// A Bool as the settings store may give it back: a real bool, or the text or
// number an INI file turns it into.
std::optional<bool> storedBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

// A switch that defaults to off. The settings file keeps no types and may
// have been edited by hand, so "true", "yes" and any number but 0 turn it on;
// anything absent or unreadable leaves it off.
bool looseBool(const QVariant& value)
{
    if (const std::optional<bool> exact = storedBool(value))
        return *exact;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        bool number = false;
        const double n = text.toDouble(&number);
        return text == QLatin1String("yes") || (number && n != 0);
    }
    if (value.canConvert<double>())
        return value.toDouble() != 0;
    return false;
}

} // namespace

TapegroveModel::TapegroveModel(ModelServices services, QObject* parent)
    : QObject(parent)
    , m_previewPlayer(std::move(services.previewPlayer))
    , m_mixer(std::move(services.mixer))
    , m_waveforms(std::move(services.waveforms))
    , m_panels(std::move(services.panels))
    , m_reveal(std::move(services.reveal))
    , m_destination(savedFolder(QStringLiteral("destination")))
    , m_abletonDestination(savedFolder(QStringLiteral("abletonDestination")))
{
    if (!m_previewPlayer || !m_mixer || !m_waveforms || !m_panels || !m_reveal)
        throw std::invalid_argument(
            "TapegroveModel needs a preview player, a mixer, a waveform builder, file panels and a reveal service");
    m_jobStatus = std::make_unique<JobStatus>(*this);
    m_library = std::make_unique<SongLibrary>(*this);
    m_selectedSong = std::make_unique<SelectedSong>(*this);
    m_previews = std::make_unique<WaveformsAndPreviews>(*this);
    m_mixerWiring = std::make_unique<MixerWiring>(*this);
    m_sessions = std::make_unique<Sessions>(*this);
    m_exportRuns = std::make_unique<ExportRuns>(*this);
    m_migrations = std::make_unique<Migrations>(*this);
    if (services.cdReader) {
        m_cdReader = services.cdReader(*this);
        // A finished image is logged by its loading; the other endings here.
        connect(m_cdReader.get(), &CDReader::copyEnded, this, [this](const CDPhase& phase) {
            if (phase.kind == CDPhase::Kind::Failed)
                m_jobStatus->appendLog(ModelText::text("ERRO na leitura do CD: ") + phase.payload);
            else if (phase.kind == CDPhase::Kind::Cancelled)
                m_jobStatus->appendLog(ModelText::text("Leitura do CD cancelada."));
        });
    }
    const QSettings settings;
    m_exportTempoMIDI = looseBool(settings.value(QStringLiteral("exportTempoMIDI")));
    m_aafEmbedAudio = storedBool(settings.value(QStringLiteral("aafEmbedAudio"))).value_or(true);
    m_mixerWiring->connectServices();
}

// The parts go in reverse order of making: the callbacks are detached first,
// then the waveform workers and the image loader are waited for.
TapegroveModel::~TapegroveModel() = default;

std::optional<QString> TapegroveModel::savedFolder(const QString& key)
{
    const QString path = QSettings().value(key).toString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

std::optional<TapegroveModel::VolumeInfo> TapegroveModel::volumeInfo(const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    const QStorageInfo storage(*path);
    if (!storage.isValid())
        return std::nullopt;
    QString name = storage.name();
    if (name.isEmpty())
        name = QStringLiteral("?");
    return VolumeInfo{name, storage.rootPath() == QLatin1String("/")};
}

void TapegroveModel::writeFolderSetting(const char* key, const OptionalText& folder)
{
    QSettings settings;
    if (folder)
        settings.setValue(QLatin1String(key), *folder);
    else
        settings.remove(QLatin1String(key));
}

// The four persisted settings are written after every assignment, changed or not.
void TapegroveModel::setDestination(OptionalText value)
{
    const bool changed = assignChanged(m_destination, std::move(value));
    writeFolderSetting("destination", m_destination);
    if (changed)
        emit destinationChanged();
}

void TapegroveModel::setAbletonDestination(OptionalText value)
{
    const bool changed = assignChanged(m_abletonDestination, std::move(value));
    writeFolderSetting("abletonDestination", m_abletonDestination);
    if (changed)
        emit abletonDestinationChanged();
}

void TapegroveModel::setExportTempoMIDI(bool value)
{
    const bool changed = assignChanged(m_exportTempoMIDI, value);
    QSettings().setValue(QStringLiteral("exportTempoMIDI"), m_exportTempoMIDI);
    if (changed)
        emit exportTempoMIDIChanged();
}

void TapegroveModel::setAafEmbedAudio(bool value)
{
    const bool changed = assignChanged(m_aafEmbedAudio, value);
    QSettings().setValue(QStringLiteral("aafEmbedAudio"), m_aafEmbedAudio);
    if (changed)
        emit aafEmbedAudioChanged();
}

// The window's own fields: store, and signal only a real change.
#define PUBLISHED_SETTER(Type, field, setter)           \
    void TapegroveModel::setter(Type value)             \
    {                                                   \
        if (assignChanged(m_##field, std::move(value))) \
            emit field##Changed();                      \
    }

PUBLISHED_SETTER(bool, joinStereo, setJoinStereo)
PUBLISHED_SETTER(bool, leadingSilence, setLeadingSilence)
PUBLISHED_SETTER(MainTab, mainTab, setMainTab)
PUBLISHED_SETTER(bool, showInspector, setShowInspector)
PUBLISHED_SETTER(bool, showExport, setShowExport)
PUBLISHED_SETTER(bool, showReadCD, setShowReadCD)
PUBLISHED_SETTER(ExportFormat, exportFormat, setExportFormat)
PUBLISHED_SETTER(ExportScope, exportScope, setExportScope)
PUBLISHED_SETTER(bool, exportCombine, setExportCombine)
PUBLISHED_SETTER(bool, renamingSong, setRenamingSong)
PUBLISHED_SETTER(bool, showCombine, setShowCombine)
PUBLISHED_SETTER(CombinePartList, combineParts, setCombineParts)
PUBLISHED_SETTER(QString, combineName, setCombineName)
PUBLISHED_SETTER(MigrationTarget, combineTarget, setCombineTarget)

#undef PUBLISHED_SETTER

// Fields the window sets that a part owns.
void TapegroveModel::setSelectedProject(OptionalText value)
{
    m_library->setSelectedProject(std::move(value));
}

void TapegroveModel::setSelectedTracks(IdSet value)
{
    m_selectedSong->setSelectedTracks(std::move(value));
}

void TapegroveModel::setExpanded(IdSet value)
{
    m_selectedSong->setExpanded(std::move(value));
}

void TapegroveModel::setHideTiny(bool value)
{
    m_selectedSong->setHideTiny(value);
}

void TapegroveModel::setFocusedGroup(OptionalText value)
{
    m_selectedSong->setFocusedGroup(std::move(value));
}

void TapegroveModel::setActiveScene(OptionalIndex value)
{
    m_selectedSong->setActiveScene(value);
}

void TapegroveModel::setInspected(OptionalInspected value)
{
    m_selectedSong->setInspected(std::move(value));
}

void TapegroveModel::clearLog()
{
    m_jobStatus->clearLog();
}

// Published state kept by the parts.
const ChoiceList& TapegroveModel::choices() const
{
    return m_library->choices();
}
const OptionalText& TapegroveModel::selectedProject() const
{
    return m_library->selectedProject();
}
const IdSet& TapegroveModel::selectedTracks() const
{
    return m_selectedSong->selectedTracks();
}
const GroupList& TapegroveModel::groups() const
{
    return m_selectedSong->groups();
}
const IdSet& TapegroveModel::expanded() const
{
    return m_selectedSong->expanded();
}
bool TapegroveModel::hideTiny() const
{
    return m_selectedSong->hideTiny();
}
const OptionalText& TapegroveModel::focusedGroup() const
{
    return m_selectedSong->focusedGroup();
}
const SceneList& TapegroveModel::scenes() const
{
    return m_selectedSong->scenes();
}
const OptionalIndex& TapegroveModel::activeScene() const
{
    return m_selectedSong->activeScene();
}
const ChannelSet& TapegroveModel::linkedPairs() const
{
    return m_selectedSong->linkedPairs();
}
const DamageMap& TapegroveModel::damage() const
{
    return m_selectedSong->damage();
}
bool TapegroveModel::joinStereo() const
{
    return m_joinStereo;
}
const OptionalText& TapegroveModel::destination() const
{
    return m_destination;
}
const OptionalText& TapegroveModel::abletonDestination() const
{
    return m_abletonDestination;
}
bool TapegroveModel::leadingSilence() const
{
    return m_leadingSilence;
}
bool TapegroveModel::busy() const
{
    return m_jobStatus->busy();
}
double TapegroveModel::progress() const
{
    return m_jobStatus->progress();
}
const QString& TapegroveModel::status() const
{
    return m_jobStatus->status();
}
const QString& TapegroveModel::log() const
{
    return m_jobStatus->log();
}
quint64 TapegroveModel::logResets() const
{
    return m_jobStatus->logResets();
}
const OptionalText& TapegroveModel::lastExport() const
{
    return m_jobStatus->lastExport();
}
bool TapegroveModel::mixerTransport() const
{
    return m_mixerWiring->mixerTransport();
}
const MixerStateMap& TapegroveModel::mixerStates() const
{
    return m_mixerWiring->mixerStates();
}
double TapegroveModel::mixerCue() const
{
    return m_mixerWiring->mixerCue();
}
const OptionalInspected& TapegroveModel::inspected() const
{
    return m_selectedSong->inspected();
}
TapegroveModel::MainTab TapegroveModel::mainTab() const
{
    return m_mainTab;
}
bool TapegroveModel::showInspector() const
{
    return m_showInspector;
}
bool TapegroveModel::showExport() const
{
    return m_showExport;
}
bool TapegroveModel::showReadCD() const
{
    return m_showReadCD;
}
bool TapegroveModel::exportTempoMIDI() const
{
    return m_exportTempoMIDI;
}
bool TapegroveModel::aafEmbedAudio() const
{
    return m_aafEmbedAudio;
}
TapegroveModel::ExportFormat TapegroveModel::exportFormat() const
{
    return m_exportFormat;
}
TapegroveModel::ExportScope TapegroveModel::exportScope() const
{
    return m_exportScope;
}
bool TapegroveModel::exportCombine() const
{
    return m_exportCombine;
}
const WaveMap& TapegroveModel::waves() const
{
    return m_previews->waves();
}
double TapegroveModel::wavesProgress() const
{
    return m_previews->wavesProgress();
}
bool TapegroveModel::renamingSong() const
{
    return m_renamingSong;
}
const OptionalText& TapegroveModel::sessionURL() const
{
    return m_sessions->sessionURL();
}
bool TapegroveModel::sessionDirty() const
{
    return m_sessions->sessionDirty();
}
const OptionalText& TapegroveModel::lastLiveSet() const
{
    return m_jobStatus->lastLiveSet();
}
bool TapegroveModel::showCombine() const
{
    return m_showCombine;
}
const CombinePartList& TapegroveModel::combineParts() const
{
    return m_combineParts;
}
const QString& TapegroveModel::combineName() const
{
    return m_combineName;
}
TapegroveModel::MigrationTarget TapegroveModel::combineTarget() const
{
    return m_combineTarget;
}

const std::shared_ptr<CancellationFlag>& TapegroveModel::cancellation() const
{
    return m_jobStatus->cancellation();
}
const std::shared_ptr<CancellationFlag>& TapegroveModel::wavesFlag() const
{
    return m_previews->wavesFlag();
}
const PendingVolumes& TapegroveModel::pendingVolumes() const
{
    return m_library->pendingVolumes();
}
const OptionalText& TapegroveModel::pendingSelection() const
{
    return m_library->pendingSelection();
}
const ProjectChoice* TapegroveModel::choice() const
{
    return m_library->choice();
}

// Image loading and the song list.
void TapegroveModel::openImages()
{
    m_library->openImages();
}
void TapegroveModel::load(const QStringList& paths)
{
    m_library->load(paths);
}
QStringList TapegroveModel::recentImages() const
{
    return m_library->recentImages();
}
void TapegroveModel::reopenRecent()
{
    m_library->reopenRecent();
}
void TapegroveModel::forgetRecent()
{
    m_library->forgetRecent();
}
QString TapegroveModel::fingerprint(const MusicProject& project)
{
    return SongLibrary::fingerprint(project);
}
void TapegroveModel::removeProject(const QString& id)
{
    m_library->removeProject(id);
}
void TapegroveModel::removeDuplicates()
{
    m_library->removeDuplicates();
}
void TapegroveModel::renameSong(const QString& id, const QString& name)
{
    m_library->renameSong(id, name);
}

void TapegroveModel::clearAll()
{
    if (busy())
        return;
    m_previewPlayer->stop();
    m_mixerWiring->unloadMixer();
    m_mixerWiring->setMixerStates({});
    m_mixerWiring->setMixerCue(0);
    m_library->clear();
    m_selectedSong->clear();
    m_previews->clear();
    m_sessions->setSessionURL(std::nullopt);
    m_sessions->setSessionDirty(false);
    m_jobStatus->setLastExport(std::nullopt);
    m_jobStatus->clearLog();
    m_jobStatus->setProgress(0);
    m_jobStatus->setStatus(ModelText::text("Lista limpa. Arraste os CD.ibq ou use “Reabrir últimos”."));
}

// The selected song's V-Tracks and groups.
void TapegroveModel::renameTrack(const QString& trackID, const QString& name)
{
    m_selectedSong->renameTrack(trackID, name);
}
std::optional<AudioTrack> TapegroveModel::track(const QString& id) const
{
    return m_selectedSong->track(id);
}
std::optional<TrackGroup> TapegroveModel::group(const QString& trackID) const
{
    return m_selectedSong->group(trackID);
}
std::vector<AudioTrack> TapegroveModel::tracks(const TrackGroup& group) const
{
    return m_selectedSong->tracks(group);
}
bool TapegroveModel::isTiny(const AudioTrack& track, int rate)
{
    return SelectedSong::isTiny(track, rate);
}
std::vector<AudioTrack> TapegroveModel::visibleTracks(const TrackGroup& group) const
{
    return m_selectedSong->visibleTracks(group);
}
GroupList TapegroveModel::visibleGroups() const
{
    return m_selectedSong->visibleGroups();
}
int TapegroveModel::hiddenCount() const
{
    return m_selectedSong->hiddenCount();
}
TapegroveModel::SelectionState TapegroveModel::selection(const TrackGroup& group) const
{
    return m_selectedSong->selection(group);
}
void TapegroveModel::toggleSelection(const TrackGroup& group)
{
    m_selectedSong->toggleSelection(group);
}
void TapegroveModel::selectAllVisible()
{
    m_selectedSong->selectAllVisible();
}
SceneContent TapegroveModel::content(const MixScene& scene) const
{
    return m_selectedSong->content(scene);
}
void TapegroveModel::selectTracks(const MixScene& scene)
{
    m_selectedSong->selectTracks(scene);
}
void TapegroveModel::resetGroups()
{
    m_selectedSong->resetGroups();
}
void TapegroveModel::rename(const QString& groupID, const QString& name)
{
    m_selectedSong->rename(groupID, name);
}
void TapegroveModel::move(const QString& trackID, const OptionalText& target)
{
    m_selectedSong->move(trackID, target);
}
void TapegroveModel::sortTracks(TrackGroup& group) const
{
    m_selectedSong->sortTracks(group);
}
void TapegroveModel::merge(const QString& source, const QString& target)
{
    m_selectedSong->merge(source, target);
}
void TapegroveModel::splitAll(const QString& groupID)
{
    m_selectedSong->splitAll(groupID);
}

// The mixer.
std::optional<MixScene> TapegroveModel::activeSceneValue() const
{
    return m_selectedSong->activeSceneValue();
}
MixerState TapegroveModel::currentMixerState() const
{
    return m_mixerWiring->currentMixerState();
}
void TapegroveModel::editMixer(const std::function<void(MixerState&)>& change)
{
    m_mixerWiring->editMixer(change);
}
void TapegroveModel::editMixerChannel(int index, const std::function<void(MixerChannel&)>& change)
{
    m_mixerWiring->editMixerChannel(index, change);
}
void TapegroveModel::mixerScene(const MixScene& scene)
{
    m_mixerWiring->mixerScene(scene);
}
void TapegroveModel::prepareMixer(bool play)
{
    m_mixerWiring->prepareMixer(play);
}
void TapegroveModel::activateMixerTransport()
{
    m_mixerWiring->activateMixerTransport();
}
void TapegroveModel::mixerSeek(double seconds)
{
    m_mixerWiring->mixerSeek(seconds);
}
void TapegroveModel::stopTransport()
{
    m_mixerWiring->stopTransport();
}
void TapegroveModel::unloadMixer()
{
    m_mixerWiring->unloadMixer();
}
void TapegroveModel::clearMixerCache()
{
    m_mixerWiring->clearMixerCache();
}

// Waveforms and previews.
void TapegroveModel::computeWaveforms()
{
    m_previews->computeWaveforms();
}
void TapegroveModel::playSelection()
{
    m_previews->playSelection();
}
void TapegroveModel::playGroup(const TrackGroup& group)
{
    m_previews->playGroup(group);
}
void TapegroveModel::playScene(const MixScene& scene)
{
    m_previews->playScene(scene);
}
void TapegroveModel::previewTrack(const AudioTrack& track)
{
    m_previews->previewTrack(track);
}

// Sessions.
void TapegroveModel::saveSession(bool askForFile)
{
    m_sessions->saveSession(askForFile);
}
void TapegroveModel::openSession()
{
    m_sessions->openSession();
}
void TapegroveModel::openSession(const QString& path)
{
    m_sessions->openSession(path);
}
void TapegroveModel::restoreMixerStates(const SessionFile& session)
{
    m_mixerWiring->restoreMixerStates(session);
}

} // namespace tapegrove
