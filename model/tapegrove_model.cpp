#include "model/tapegrove_model.h"

#include "base/assign_changed.h"
#include "cdread/cd_reader.h"
#include "model/model_text.h"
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
    , m_reveal(std::move(services.reveal))
{
    if (!m_previewPlayer || !m_mixer || !m_waveforms || !m_panels || !m_reveal)
        throw std::invalid_argument(
            "TapegroveModel needs a preview player, a mixer, a waveform builder, file panels and a reveal service");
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
    m_wavesFlag->cancel();
    for (std::future<void>& job : m_waveJobs)
        job.wait();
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
    const std::optional<std::size_t> index = m_selectedProject ? indexOf(*m_selectedProject) : std::nullopt;
    return index ? std::optional<ProjectChoice>(m_choices[*index]) : std::nullopt;
}

std::optional<std::size_t> TapegroveModel::indexOf(const QString& id) const
{
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].id() == id)
            return i;
    }
    return std::nullopt;
}

void TapegroveModel::selectFirst()
{
    setSelectedProject(m_choices.empty() ? OptionalText() : OptionalText(m_choices.front().id()));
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

// Every other published field: store, and signal only a real change.
#define PUBLISHED_SETTER(Type, field, setter)           \
    void TapegroveModel::setter(Type value)             \
    {                                                   \
        if (assignChanged(m_##field, std::move(value))) \
            emit field##Changed();                      \
    }

PUBLISHED_SETTER(ChoiceList, choices, setChoices)
PUBLISHED_SETTER(OptionalText, selectedProject, setSelectedProject)
PUBLISHED_SETTER(IdSet, selectedTracks, setSelectedTracks)
PUBLISHED_SETTER(GroupList, groups, setGroups)
PUBLISHED_SETTER(IdSet, expanded, setExpanded)
PUBLISHED_SETTER(bool, hideTiny, setHideTiny)
PUBLISHED_SETTER(OptionalText, focusedGroup, setFocusedGroup)
PUBLISHED_SETTER(SceneList, scenes, setScenes)
PUBLISHED_SETTER(OptionalIndex, activeScene, setActiveScene)
PUBLISHED_SETTER(ChannelSet, linkedPairs, setLinkedPairs)
PUBLISHED_SETTER(DamageMap, damage, setDamage)
PUBLISHED_SETTER(bool, joinStereo, setJoinStereo)
PUBLISHED_SETTER(bool, leadingSilence, setLeadingSilence)
PUBLISHED_SETTER(bool, busy, setBusy)
PUBLISHED_SETTER(double, progress, setProgress)
PUBLISHED_SETTER(QString, status, setStatus)
PUBLISHED_SETTER(QString, log, setLog)
PUBLISHED_SETTER(OptionalText, lastExport, setLastExport)
PUBLISHED_SETTER(bool, mixerTransport, setMixerTransport)
PUBLISHED_SETTER(MixerStateMap, mixerStates, setMixerStates)
PUBLISHED_SETTER(double, mixerCue, setMixerCue)
PUBLISHED_SETTER(OptionalInspected, inspected, setInspected)
PUBLISHED_SETTER(MainTab, mainTab, setMainTab)
PUBLISHED_SETTER(bool, showInspector, setShowInspector)
PUBLISHED_SETTER(bool, showExport, setShowExport)
PUBLISHED_SETTER(bool, showReadCD, setShowReadCD)
PUBLISHED_SETTER(ExportFormat, exportFormat, setExportFormat)
PUBLISHED_SETTER(ExportScope, exportScope, setExportScope)
PUBLISHED_SETTER(bool, exportCombine, setExportCombine)
PUBLISHED_SETTER(WaveMap, waves, setWaves)
PUBLISHED_SETTER(double, wavesProgress, setWavesProgress)
PUBLISHED_SETTER(bool, renamingSong, setRenamingSong)
PUBLISHED_SETTER(OptionalText, sessionURL, setSessionURL)
PUBLISHED_SETTER(bool, sessionDirty, setSessionDirty)
PUBLISHED_SETTER(OptionalText, lastLiveSet, setLastLiveSet)
PUBLISHED_SETTER(bool, showCombine, setShowCombine)
PUBLISHED_SETTER(CombinePartList, combineParts, setCombineParts)
PUBLISHED_SETTER(QString, combineName, setCombineName)
PUBLISHED_SETTER(MigrationTarget, combineTarget, setCombineTarget)

#undef PUBLISHED_SETTER

} // namespace tapegrove
