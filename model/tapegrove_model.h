#pragma once

#include "archive/archive_image.h"
#include "archive/mix_scene.h"
#include "base/cancellation_flag.h"
#include "model/export_item.h"
#include "model/file_panel.h"
#include "model/image_loader.h"
#include "model/model_types.h"
#include "model/project_choice.h"
#include "model/reveal_service.h"
#include "model/session_file.h"
#include "model/track_group.h"
#include "playback/mixer_state.h"
#include "playback/track_wave.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

class CDReader;
class ExportRuns;
class Migrations;
struct MigrationPart;
class JobStatus;
class MixerEngine;
class MixerWiring;
class ModelPart;
class PreviewPlayer;
class SelectedSong;
class Sessions;
class SongLibrary;
class TapegroveModel;
class WaveformBuilder;
class WaveformsAndPreviews;

using OptionalText = std::optional<QString>;
using IdSet = std::set<QString>;
using GroupList = std::vector<TrackGroup>;
using SceneList = std::vector<MixScene>;
using OptionalIndex = std::optional<int>;
using ChannelSet = std::set<int>;
using DamageMap = std::map<QString, std::vector<DamageRange>>;
using MixerStateMap = std::map<QString, MixerState>;
using WaveMap = std::map<QString, TrackWave>;
using OptionalInspected = std::optional<InspectedItem>;
using CombinePartList = std::vector<CombinePart>;

// The services the model drives. The application passes the real ones, tests
// pass fakes; the model owns the player, the mixer and the CD reader.
struct ModelServices {
    std::unique_ptr<PreviewPlayer> previewPlayer;
    std::unique_ptr<MixerEngine> mixer;
    // Made once the model's settings are in place; the reader may keep the model.
    std::function<std::unique_ptr<CDReader>(TapegroveModel&)> cdReader;
    std::shared_ptr<WaveformBuilder> waveforms;
    std::shared_ptr<FilePanel> panels;
    std::shared_ptr<RevealService> reveal;
};

// The application model: the song list, the selected song's state, the
// settings and the long jobs' status. Every field is read and changed on the
// main thread; each published field has a change signal emitted only on a
// real change. Background workers get copies and post their results back.
//
// The work is done by its parts (see ModelPart), each owning one concern and
// the fields only it changes; this class forwards to them and publishes their
// fields. Fields that only the model changes are read-only here.
class TapegroveModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tapegrove::ChoiceList choices READ choices NOTIFY choicesChanged)
    Q_PROPERTY(tapegrove::OptionalText selectedProject READ selectedProject WRITE setSelectedProject NOTIFY
                   selectedProjectChanged)
    Q_PROPERTY(tapegrove::IdSet selectedTracks READ selectedTracks WRITE setSelectedTracks NOTIFY selectedTracksChanged)
    Q_PROPERTY(tapegrove::GroupList groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(tapegrove::IdSet expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool hideTiny READ hideTiny WRITE setHideTiny NOTIFY hideTinyChanged)
    Q_PROPERTY(tapegrove::OptionalText focusedGroup READ focusedGroup WRITE setFocusedGroup NOTIFY focusedGroupChanged)
    Q_PROPERTY(tapegrove::SceneList scenes READ scenes NOTIFY scenesChanged)
    Q_PROPERTY(tapegrove::OptionalIndex activeScene READ activeScene WRITE setActiveScene NOTIFY activeSceneChanged)
    Q_PROPERTY(tapegrove::ChannelSet linkedPairs READ linkedPairs NOTIFY linkedPairsChanged)
    Q_PROPERTY(tapegrove::DamageMap damage READ damage NOTIFY damageChanged)
    Q_PROPERTY(bool joinStereo READ joinStereo WRITE setJoinStereo NOTIFY joinStereoChanged)
    Q_PROPERTY(tapegrove::OptionalText destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_PROPERTY(tapegrove::OptionalText abletonDestination READ abletonDestination WRITE setAbletonDestination NOTIFY
                   abletonDestinationChanged)
    Q_PROPERTY(bool leadingSilence READ leadingSilence WRITE setLeadingSilence NOTIFY leadingSilenceChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString log READ log NOTIFY logChanged)
    Q_PROPERTY(tapegrove::OptionalText lastExport READ lastExport NOTIFY lastExportChanged)
    Q_PROPERTY(bool mixerTransport READ mixerTransport NOTIFY mixerTransportChanged)
    Q_PROPERTY(tapegrove::MixerStateMap mixerStates READ mixerStates NOTIFY mixerStatesChanged)
    Q_PROPERTY(double mixerCue READ mixerCue NOTIFY mixerCueChanged)
    Q_PROPERTY(tapegrove::OptionalInspected inspected READ inspected WRITE setInspected NOTIFY inspectedChanged)
    Q_PROPERTY(MainTab mainTab READ mainTab WRITE setMainTab NOTIFY mainTabChanged)
    Q_PROPERTY(bool showInspector READ showInspector WRITE setShowInspector NOTIFY showInspectorChanged)
    Q_PROPERTY(bool showExport READ showExport WRITE setShowExport NOTIFY showExportChanged)
    Q_PROPERTY(bool showReadCD READ showReadCD WRITE setShowReadCD NOTIFY showReadCDChanged)
    Q_PROPERTY(bool exportTempoMIDI READ exportTempoMIDI WRITE setExportTempoMIDI NOTIFY exportTempoMIDIChanged)
    Q_PROPERTY(bool aafEmbedAudio READ aafEmbedAudio WRITE setAafEmbedAudio NOTIFY aafEmbedAudioChanged)
    Q_PROPERTY(ExportFormat exportFormat READ exportFormat WRITE setExportFormat NOTIFY exportFormatChanged)
    Q_PROPERTY(ExportScope exportScope READ exportScope WRITE setExportScope NOTIFY exportScopeChanged)
    Q_PROPERTY(bool exportCombine READ exportCombine WRITE setExportCombine NOTIFY exportCombineChanged)
    Q_PROPERTY(tapegrove::WaveMap waves READ waves NOTIFY wavesChanged)
    Q_PROPERTY(double wavesProgress READ wavesProgress NOTIFY wavesProgressChanged)
    Q_PROPERTY(bool renamingSong READ renamingSong WRITE setRenamingSong NOTIFY renamingSongChanged)
    Q_PROPERTY(tapegrove::OptionalText sessionURL READ sessionURL NOTIFY sessionURLChanged)
    Q_PROPERTY(bool sessionDirty READ sessionDirty NOTIFY sessionDirtyChanged)
    Q_PROPERTY(tapegrove::OptionalText lastLiveSet READ lastLiveSet NOTIFY lastLiveSetChanged)
    Q_PROPERTY(bool showCombine READ showCombine WRITE setShowCombine NOTIFY showCombineChanged)
    Q_PROPERTY(
        tapegrove::CombinePartList combineParts READ combineParts WRITE setCombineParts NOTIFY combinePartsChanged)
    Q_PROPERTY(QString combineName READ combineName WRITE setCombineName NOTIFY combineNameChanged)
    Q_PROPERTY(MigrationTarget combineTarget READ combineTarget WRITE setCombineTarget NOTIFY combineTargetChanged)

public:
    enum class MainTab { Tracks, Scenes, Report, Mixer };
    Q_ENUM(MainTab)
    enum class ExportFormat { Wav, Ableton, Dawproject, Logic, Aaf };
    Q_ENUM(ExportFormat)
    enum class ExportScope { All, Marked, Scenes };
    Q_ENUM(ExportScope)
    enum class SelectionState { None, Some, All };
    Q_ENUM(SelectionState)
    enum class MigrationTarget { Ableton, Dawproject, Logic, Aaf };
    Q_ENUM(MigrationTarget)

    // The user-defaults key of the recent-images list.
    static constexpr const char* recentKey = "recentImages";
    static constexpr int kMaxRecentImages = 20;

    // Throws std::invalid_argument when the player, the mixer, the waveform
    // builder, the file panels or the reveal service are missing.
    explicit TapegroveModel(ModelServices services, QObject* parent = nullptr);
    ~TapegroveModel() override;

    // Published state.
    const tapegrove::ChoiceList& choices() const;
    const tapegrove::OptionalText& selectedProject() const;
    const tapegrove::IdSet& selectedTracks() const;
    const tapegrove::GroupList& groups() const;
    const tapegrove::IdSet& expanded() const;
    bool hideTiny() const;
    const tapegrove::OptionalText& focusedGroup() const;
    const tapegrove::SceneList& scenes() const;
    const tapegrove::OptionalIndex& activeScene() const;
    const tapegrove::ChannelSet& linkedPairs() const;
    const tapegrove::DamageMap& damage() const;
    bool joinStereo() const;
    const tapegrove::OptionalText& destination() const;
    const tapegrove::OptionalText& abletonDestination() const;
    bool leadingSilence() const;
    bool busy() const;
    double progress() const;
    const QString& status() const;
    const QString& log() const;
    // Counts the times the log was emptied; see JobStatus::logResets.
    quint64 logResets() const;
    const tapegrove::OptionalText& lastExport() const;
    bool mixerTransport() const;
    const tapegrove::MixerStateMap& mixerStates() const;
    double mixerCue() const;
    const tapegrove::OptionalInspected& inspected() const;
    MainTab mainTab() const;
    bool showInspector() const;
    bool showExport() const;
    bool showReadCD() const;
    bool exportTempoMIDI() const;
    bool aafEmbedAudio() const;
    ExportFormat exportFormat() const;
    ExportScope exportScope() const;
    bool exportCombine() const;
    const tapegrove::WaveMap& waves() const;
    double wavesProgress() const;
    bool renamingSong() const;
    const tapegrove::OptionalText& sessionURL() const;
    bool sessionDirty() const;
    const tapegrove::OptionalText& lastLiveSet() const;
    bool showCombine() const;
    const tapegrove::CombinePartList& combineParts() const;
    const QString& combineName() const;
    MigrationTarget combineTarget() const;

    void setSelectedProject(tapegrove::OptionalText value);
    void setSelectedTracks(tapegrove::IdSet value);
    void setExpanded(tapegrove::IdSet value);
    void setHideTiny(bool value);
    void setFocusedGroup(tapegrove::OptionalText value);
    void setActiveScene(tapegrove::OptionalIndex value);
    void setJoinStereo(bool value);
    void setDestination(tapegrove::OptionalText value);
    void setAbletonDestination(tapegrove::OptionalText value);
    void setLeadingSilence(bool value);
    void setInspected(tapegrove::OptionalInspected value);
    void setMainTab(MainTab value);
    void setShowInspector(bool value);
    void setShowExport(bool value);
    void setShowReadCD(bool value);
    void setExportTempoMIDI(bool value);
    void setAafEmbedAudio(bool value);
    void setExportFormat(ExportFormat value);
    void setExportScope(ExportScope value);
    void setExportCombine(bool value);
    void setRenamingSong(bool value);
    void setShowCombine(bool value);
    void setCombineParts(tapegrove::CombinePartList value);
    void setCombineName(QString value);
    void setCombineTarget(MigrationTarget value);
    // The log is only appended to by the runs; the user may empty it.
    void clearLog();

    // Fixed parts.
    PreviewPlayer& previewPlayer() const { return *m_previewPlayer; }
    MixerEngine& mixer() const { return *m_mixer; }
    CDReader* cdReader() const { return m_cdReader.get(); }
    WaveformBuilder& waveforms() const { return *m_waveforms; }
    FilePanel& panels() const { return *m_panels; }
    RevealService& reveal() const { return *m_reveal; }
    // The flag of the running export or migration; a new one for each run.
    const std::shared_ptr<CancellationFlag>& cancellation() const;
    const std::shared_ptr<CancellationFlag>& wavesFlag() const;
    const PendingVolumes& pendingVolumes() const;
    const OptionalText& pendingSelection() const;

    // The selected song's list entry as stored in `choices`, valid until the
    // list changes (do not keep it across a change signal); null when nothing
    // (valid) is selected.
    const ProjectChoice* choice() const;

    // The folder stored under a user-defaults key when it still exists.
    static std::optional<QString> savedFolder(const QString& key);
    struct VolumeInfo {
        QString name;
        bool isSystem = false;
    };
    // The volume holding a path, to warn about output folders on the system disk.
    static std::optional<VolumeInfo> volumeInfo(const std::optional<QString>& path);

    // Image loading.
    void openImages();
    void load(const QStringList& paths);
    QStringList recentImages() const;
    void reopenRecent();
    void forgetRecent();
    // A hash of the recorder's content of a song; equal for the same song read
    // from another backup, unchanged by user renames. Compared within one run.
    static QString fingerprint(const MusicProject& project);

    // Song list operations.
    void removeProject(const QString& id);
    void clearAll();
    void removeDuplicates();
    void renameSong(const QString& id, const QString& name);
    void renameTrack(const QString& trackID, const QString& name);

    // Lookups and views of the selected song's V-Tracks and groups.
    std::optional<AudioTrack> track(const QString& id) const;
    // The first group holding the V-Track.
    std::optional<TrackGroup> group(const QString& trackID) const;
    // The song's V-Tracks named by the group, in the group's order.
    std::vector<AudioTrack> tracks(const TrackGroup& group) const;
    // Less than a second of audio across its events.
    static bool isTiny(const AudioTrack& track, int rate);
    std::vector<AudioTrack> visibleTracks(const TrackGroup& group) const;
    GroupList visibleGroups() const;
    int hiddenCount() const;
    SelectionState selection(const TrackGroup& group) const;
    void toggleSelection(const TrackGroup& group);
    void selectAllVisible();
    SceneContent content(const MixScene& scene) const;
    void selectTracks(const MixScene& scene);

    // Group edits; hand edits store the song's whole group list.
    void resetGroups();
    void rename(const QString& groupID, const QString& name);
    // To another group, or to a new one after the source when `target` is
    // absent or names no group.
    void move(const QString& trackID, const OptionalText& target);
    void sortTracks(TrackGroup& group) const;
    void merge(const QString& source, const QString& target);
    void splitAll(const QString& groupID);

    // Selection loading: the selected song's groups, scenes, links, damage,
    // active scene and waveforms, after the mixer let go of the previous song.
    void loadGroups();

    // Mixer wiring.
    std::optional<MixScene> activeSceneValue() const;
    // The settings in force for the selected song: the engine's live state,
    // else the remembered one, else the initial one for the song's scene.
    MixerState currentMixerState() const;
    void editMixer(const std::function<void(MixerState&)>& change);
    void editMixerChannel(int index, const std::function<void(MixerChannel&)>& change);
    void mixerScene(const MixScene& scene);
    void prepareMixer(bool play);
    void activateMixerTransport();
    void mixerSeek(double seconds);
    void stopTransport();
    void unloadMixer();
    void clearMixerCache();

    // Waveforms and previews.
    void computeWaveforms();
    void playSelection();
    void playGroup(const TrackGroup& group);
    void playScene(const MixScene& scene);
    void previewTrack(const AudioTrack& track);

    // Session files.
    static constexpr const char* sessionExtension = "vssession";
    // Asks for a file when `askForFile` or when no session file is open yet.
    void saveSession(bool askForFile);
    void openSession();
    void openSession(const QString& path);
    void restoreMixerStates(const SessionFile& session);

    // WAV export runs and the export sheet's actions.
    void performExport();
    void chooseDestination();
    void exportEverything();
    // The given V-Tracks (absent: the marked ones), one folder per group.
    void convert(const std::optional<IdSet>& only);
    void exportScenes(const SceneList& scenes);
    void runExport(const std::vector<ExportItem>& items, const std::vector<ExportSection>& sections,
                   const QString& title);
    // The items with the selected song's stereo links joined.
    std::vector<ExportItem> pairUp(const std::vector<ExportItem>& items) const;

    // Migrations to the project formats, and the projects' own actions.
    void openExport(ExportFormat format, bool combine);
    bool chooseAbletonDestination();
    void prepareCombine();
    void migrateCombined();
    void runMigration(const std::vector<MigrationPart>& parts, const QString& title, MigrationTarget target);
    // "Trocar modelo do Ableton…"; the outcome goes to the log.
    void chooseAbletonTemplate();
    // The user's template when it exists, else the built-in one.
    std::optional<QString> abletonTemplate() const;
    // Where the user's own template is kept, whether or not it exists.
    QString customTemplate() const;
    // "Salvar informações do projeto…" for the selected song.
    void exportProjectMetadata();

signals:
    void choicesChanged();
    void selectedProjectChanged();
    void selectedTracksChanged();
    void groupsChanged();
    void expandedChanged();
    void hideTinyChanged();
    void focusedGroupChanged();
    void scenesChanged();
    void activeSceneChanged();
    void linkedPairsChanged();
    void damageChanged();
    void joinStereoChanged();
    void destinationChanged();
    void abletonDestinationChanged();
    void leadingSilenceChanged();
    void busyChanged();
    void progressChanged();
    void statusChanged();
    void logChanged();
    void lastExportChanged();
    void mixerTransportChanged();
    void mixerStatesChanged();
    void mixerCueChanged();
    void inspectedChanged();
    void mainTabChanged();
    void showInspectorChanged();
    void showExportChanged();
    void showReadCDChanged();
    void exportTempoMIDIChanged();
    void aafEmbedAudioChanged();
    void exportFormatChanged();
    void exportScopeChanged();
    void exportCombineChanged();
    void wavesChanged();
    void wavesProgressChanged();
    void renamingSongChanged();
    void sessionURLChanged();
    void sessionDirtyChanged();
    void lastLiveSetChanged();
    void showCombineChanged();
    void combinePartsChanged();
    void combineNameChanged();
    void combineTargetChanged();
    // The stored recent-images list changed.
    void recentImagesChanged();

private:
    // The parts change the model-only fields through their own setters; views
    // only read those fields.
    friend class ModelPart;

    void writeFolderSetting(const char* key, const OptionalText& folder);

    // The services come first: the parts use them until they are gone.
    std::unique_ptr<PreviewPlayer> m_previewPlayer;
    std::unique_ptr<MixerEngine> m_mixer;
    std::shared_ptr<WaveformBuilder> m_waveforms;
    std::shared_ptr<FilePanel> m_panels;
    std::shared_ptr<RevealService> m_reveal;

    // The parts, each owning one concern and its fields. The export runs and
    // the migrations join them as further parts.
    std::unique_ptr<JobStatus> m_jobStatus;
    std::unique_ptr<SongLibrary> m_library;
    std::unique_ptr<SelectedSong> m_selectedSong;
    std::unique_ptr<WaveformsAndPreviews> m_previews;
    std::unique_ptr<MixerWiring> m_mixerWiring;
    std::unique_ptr<Sessions> m_sessions;
    std::unique_ptr<ExportRuns> m_exportRuns;
    std::unique_ptr<Migrations> m_migrations;

    // Settings and view state of the window.
    bool m_joinStereo = true;
    tapegrove::OptionalText m_destination{};
    tapegrove::OptionalText m_abletonDestination{};
    bool m_leadingSilence = true;
    MainTab m_mainTab = MainTab::Tracks;
    bool m_showInspector = true;
    bool m_showExport = false;
    bool m_showReadCD = false;
    bool m_exportTempoMIDI{};
    bool m_aafEmbedAudio{};
    ExportFormat m_exportFormat = ExportFormat::Wav;
    ExportScope m_exportScope = ExportScope::All;
    bool m_exportCombine = false;
    bool m_renamingSong = false;
    bool m_showCombine = false;
    tapegrove::CombinePartList m_combineParts;
    QString m_combineName;
    MigrationTarget m_combineTarget = MigrationTarget::Ableton;

    // Made last: the reader may use the model as soon as it exists.
    std::unique_ptr<CDReader> m_cdReader;
};

} // namespace tapegrove
