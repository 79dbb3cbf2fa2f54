#include "model/tapegrove_model.h"

#include "cdread/cd_reader.h"
#include "model/model_text.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"
#include "playback/published.h"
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

// Like the platform's bool lookup: absent or unreadable is false; numbers and
// "yes"/"1" texts count as true.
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
    , m_destination(savedFolder(QStringLiteral("destination")))
    , m_abletonDestination(savedFolder(QStringLiteral("abletonDestination")))
    , m_status(ModelText::text("Selecione as imagens dos seus backups."))
    , m_previewPlayer(std::move(services.previewPlayer))
    , m_mixer(std::move(services.mixer))
    , m_waveforms(std::move(services.waveforms))
    , m_panels(std::move(services.panels))
{
    if (!m_previewPlayer || !m_mixer || !m_waveforms || !m_panels)
        throw std::invalid_argument("TapegroveModel needs a preview player, a mixer, a waveform builder and file panels");
    if (services.cdReader)
        m_cdReader = services.cdReader(*this);
    const QSettings settings;
    m_exportTempoMIDI = looseBool(settings.value(QStringLiteral("exportTempoMIDI")));
    m_aafEmbedAudio = storedBool(settings.value(QStringLiteral("aafEmbedAudio"))).value_or(true);
    connectServices();
}

TapegroveModel::~TapegroveModel()
{
    // The player and the mixer outlive this body by a moment; nothing they do
    // while going away may reach a half-destroyed model.
    m_mixer->onWillPlay = nullptr;
    m_mixer->onProgress = nullptr;
    m_previewPlayer->onWillPlay = nullptr;
    m_previewPlayer->onProjectSeek = nullptr;
    disconnect(m_mixerObservation);
    if (m_loading.valid())
        m_loading.wait();
}

void TapegroveModel::connectServices()
{
    const QPointer<TapegroveModel> self(this);
    m_mixer->onWillPlay = [self] {
        if (self)
            self->m_previewPlayer->stop();
    };
    m_previewPlayer->onWillPlay = [self] {
        if (!self)
            return;
        self->m_mixer->suspendForPreview();
        self->setMixerTransport(false);
        self->m_previewPlayer->setMixerPosition(std::nullopt);
    };
    m_previewPlayer->onProjectSeek = [self](double seconds) {
        if (self)
            self->mixerSeek(seconds);
    };
    m_mixer->onProgress = [self](double fraction, const QString& message) {
        if (!self)
            return;
        self->setProgress(fraction);
        self->setStatus(message);
        self->appendLog(message);
        // Only the busy state a mixer preparation took is released here.
        if (!self->m_mixer->preparing() && self->m_busy && self->m_mixerPreparationOwnsBusy) {
            self->setBusy(false);
            self->m_mixerPreparationOwnsBusy = false;
        }
    };
    m_mixerObservation = connect(m_mixer.get(), &MixerEngine::positionChanged, this, [this] {
        if (m_mixerTransport)
            m_previewPlayer->setMixerPosition(m_mixer->position());
    });
}

std::optional<ProjectChoice> TapegroveModel::choice() const
{
    if (!m_selectedProject)
        return std::nullopt;
    for (const ProjectChoice& entry : m_choices) {
        if (entry.id() == *m_selectedProject)
            return entry;
    }
    return std::nullopt;
}

void TapegroveModel::appendLog(const QString& text)
{
    setLog(m_log + text + QLatin1Char('\n'));
}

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

void TapegroveModel::setChoices(tapegrove::ChoiceList value)
{
    if (assignChanged(m_choices, std::move(value)))
        emit choicesChanged();
}

void TapegroveModel::setSelectedProject(tapegrove::OptionalText value)
{
    if (assignChanged(m_selectedProject, std::move(value)))
        emit selectedProjectChanged();
}

void TapegroveModel::setSelectedTracks(tapegrove::IdSet value)
{
    if (assignChanged(m_selectedTracks, std::move(value)))
        emit selectedTracksChanged();
}

void TapegroveModel::setGroups(tapegrove::GroupList value)
{
    if (assignChanged(m_groups, std::move(value)))
        emit groupsChanged();
}

void TapegroveModel::setExpanded(tapegrove::IdSet value)
{
    if (assignChanged(m_expanded, std::move(value)))
        emit expandedChanged();
}

void TapegroveModel::setHideTiny(bool value)
{
    if (assignChanged(m_hideTiny, std::move(value)))
        emit hideTinyChanged();
}

void TapegroveModel::setFocusedGroup(tapegrove::OptionalText value)
{
    if (assignChanged(m_focusedGroup, std::move(value)))
        emit focusedGroupChanged();
}

void TapegroveModel::setScenes(tapegrove::SceneList value)
{
    if (assignChanged(m_scenes, std::move(value)))
        emit scenesChanged();
}

void TapegroveModel::setActiveScene(tapegrove::OptionalIndex value)
{
    if (assignChanged(m_activeScene, std::move(value)))
        emit activeSceneChanged();
}

void TapegroveModel::setLinkedPairs(tapegrove::ChannelSet value)
{
    if (assignChanged(m_linkedPairs, std::move(value)))
        emit linkedPairsChanged();
}

void TapegroveModel::setDamage(tapegrove::DamageMap value)
{
    if (assignChanged(m_damage, std::move(value)))
        emit damageChanged();
}

void TapegroveModel::setJoinStereo(bool value)
{
    if (assignChanged(m_joinStereo, std::move(value)))
        emit joinStereoChanged();
}

void TapegroveModel::setLeadingSilence(bool value)
{
    if (assignChanged(m_leadingSilence, std::move(value)))
        emit leadingSilenceChanged();
}

void TapegroveModel::setBusy(bool value)
{
    if (assignChanged(m_busy, std::move(value)))
        emit busyChanged();
}

void TapegroveModel::setProgress(double value)
{
    if (assignChanged(m_progress, std::move(value)))
        emit progressChanged();
}

void TapegroveModel::setStatus(QString value)
{
    if (assignChanged(m_status, std::move(value)))
        emit statusChanged();
}

void TapegroveModel::setLog(QString value)
{
    if (assignChanged(m_log, std::move(value)))
        emit logChanged();
}

void TapegroveModel::setLastExport(tapegrove::OptionalText value)
{
    if (assignChanged(m_lastExport, std::move(value)))
        emit lastExportChanged();
}

void TapegroveModel::setMixerTransport(bool value)
{
    if (assignChanged(m_mixerTransport, std::move(value)))
        emit mixerTransportChanged();
}

void TapegroveModel::setMixerStates(tapegrove::MixerStateMap value)
{
    if (assignChanged(m_mixerStates, std::move(value)))
        emit mixerStatesChanged();
}

void TapegroveModel::setMixerCue(double value)
{
    if (assignChanged(m_mixerCue, std::move(value)))
        emit mixerCueChanged();
}

void TapegroveModel::setInspected(tapegrove::OptionalInspected value)
{
    if (assignChanged(m_inspected, std::move(value)))
        emit inspectedChanged();
}

void TapegroveModel::setMainTab(MainTab value)
{
    if (assignChanged(m_mainTab, std::move(value)))
        emit mainTabChanged();
}

void TapegroveModel::setShowInspector(bool value)
{
    if (assignChanged(m_showInspector, std::move(value)))
        emit showInspectorChanged();
}

void TapegroveModel::setShowExport(bool value)
{
    if (assignChanged(m_showExport, std::move(value)))
        emit showExportChanged();
}

void TapegroveModel::setShowReadCD(bool value)
{
    if (assignChanged(m_showReadCD, std::move(value)))
        emit showReadCDChanged();
}

void TapegroveModel::setExportFormat(ExportFormat value)
{
    if (assignChanged(m_exportFormat, std::move(value)))
        emit exportFormatChanged();
}

void TapegroveModel::setExportScope(ExportScope value)
{
    if (assignChanged(m_exportScope, std::move(value)))
        emit exportScopeChanged();
}

void TapegroveModel::setExportCombine(bool value)
{
    if (assignChanged(m_exportCombine, std::move(value)))
        emit exportCombineChanged();
}

void TapegroveModel::setWaves(tapegrove::WaveMap value)
{
    if (assignChanged(m_waves, std::move(value)))
        emit wavesChanged();
}

void TapegroveModel::setWavesProgress(double value)
{
    if (assignChanged(m_wavesProgress, std::move(value)))
        emit wavesProgressChanged();
}

void TapegroveModel::setRenamingSong(bool value)
{
    if (assignChanged(m_renamingSong, std::move(value)))
        emit renamingSongChanged();
}

void TapegroveModel::setSessionURL(tapegrove::OptionalText value)
{
    if (assignChanged(m_sessionURL, std::move(value)))
        emit sessionURLChanged();
}

void TapegroveModel::setSessionDirty(bool value)
{
    if (assignChanged(m_sessionDirty, std::move(value)))
        emit sessionDirtyChanged();
}

void TapegroveModel::setLastLiveSet(tapegrove::OptionalText value)
{
    if (assignChanged(m_lastLiveSet, std::move(value)))
        emit lastLiveSetChanged();
}

void TapegroveModel::setShowCombine(bool value)
{
    if (assignChanged(m_showCombine, std::move(value)))
        emit showCombineChanged();
}

void TapegroveModel::setCombineParts(tapegrove::CombinePartList value)
{
    if (assignChanged(m_combineParts, std::move(value)))
        emit combinePartsChanged();
}

void TapegroveModel::setCombineName(QString value)
{
    if (assignChanged(m_combineName, std::move(value)))
        emit combineNameChanged();
}

void TapegroveModel::setCombineTarget(MigrationTarget value)
{
    if (assignChanged(m_combineTarget, std::move(value)))
        emit combineTargetChanged();
}

} // namespace tapegrove
