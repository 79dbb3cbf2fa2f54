#pragma once

#include "archive/archive_image.h"
#include "archive/mix_scene.h"
#include "base/cancellation_flag.h"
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
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tapegrove {

class CDReader;
class MixerEngine;
class PreviewPlayer;
class TapegroveModel;
class WaveformBuilder;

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
class TapegroveModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tapegrove::ChoiceList choices READ choices WRITE setChoices NOTIFY choicesChanged)
    Q_PROPERTY(tapegrove::OptionalText selectedProject READ selectedProject WRITE setSelectedProject NOTIFY
                   selectedProjectChanged)
    Q_PROPERTY(tapegrove::IdSet selectedTracks READ selectedTracks WRITE setSelectedTracks NOTIFY selectedTracksChanged)
    Q_PROPERTY(tapegrove::GroupList groups READ groups WRITE setGroups NOTIFY groupsChanged)
    Q_PROPERTY(tapegrove::IdSet expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool hideTiny READ hideTiny WRITE setHideTiny NOTIFY hideTinyChanged)
    Q_PROPERTY(tapegrove::OptionalText focusedGroup READ focusedGroup WRITE setFocusedGroup NOTIFY focusedGroupChanged)
    Q_PROPERTY(tapegrove::SceneList scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
    Q_PROPERTY(tapegrove::OptionalIndex activeScene READ activeScene WRITE setActiveScene NOTIFY activeSceneChanged)
    Q_PROPERTY(tapegrove::ChannelSet linkedPairs READ linkedPairs WRITE setLinkedPairs NOTIFY linkedPairsChanged)
    Q_PROPERTY(tapegrove::DamageMap damage READ damage WRITE setDamage NOTIFY damageChanged)
    Q_PROPERTY(bool joinStereo READ joinStereo WRITE setJoinStereo NOTIFY joinStereoChanged)
    Q_PROPERTY(tapegrove::OptionalText destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_PROPERTY(tapegrove::OptionalText abletonDestination READ abletonDestination WRITE setAbletonDestination NOTIFY
                   abletonDestinationChanged)
    Q_PROPERTY(bool leadingSilence READ leadingSilence WRITE setLeadingSilence NOTIFY leadingSilenceChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(tapegrove::OptionalText lastExport READ lastExport WRITE setLastExport NOTIFY lastExportChanged)
    Q_PROPERTY(bool mixerTransport READ mixerTransport WRITE setMixerTransport NOTIFY mixerTransportChanged)
    Q_PROPERTY(tapegrove::MixerStateMap mixerStates READ mixerStates WRITE setMixerStates NOTIFY mixerStatesChanged)
    Q_PROPERTY(double mixerCue READ mixerCue WRITE setMixerCue NOTIFY mixerCueChanged)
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
    Q_PROPERTY(tapegrove::WaveMap waves READ waves WRITE setWaves NOTIFY wavesChanged)
    Q_PROPERTY(double wavesProgress READ wavesProgress WRITE setWavesProgress NOTIFY wavesProgressChanged)
    Q_PROPERTY(bool renamingSong READ renamingSong WRITE setRenamingSong NOTIFY renamingSongChanged)
    Q_PROPERTY(tapegrove::OptionalText sessionURL READ sessionURL WRITE setSessionURL NOTIFY sessionURLChanged)
    Q_PROPERTY(bool sessionDirty READ sessionDirty WRITE setSessionDirty NOTIFY sessionDirtyChanged)
    Q_PROPERTY(tapegrove::OptionalText lastLiveSet READ lastLiveSet WRITE setLastLiveSet NOTIFY lastLiveSetChanged)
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
    const tapegrove::ChoiceList& choices() const { return m_choices; }
    const tapegrove::OptionalText& selectedProject() const { return m_selectedProject; }
    const tapegrove::IdSet& selectedTracks() const { return m_selectedTracks; }
    const tapegrove::GroupList& groups() const { return m_groups; }
    const tapegrove::IdSet& expanded() const { return m_expanded; }
    bool hideTiny() const { return m_hideTiny; }
    const tapegrove::OptionalText& focusedGroup() const { return m_focusedGroup; }
    const tapegrove::SceneList& scenes() const { return m_scenes; }
    const tapegrove::OptionalIndex& activeScene() const { return m_activeScene; }
    const tapegrove::ChannelSet& linkedPairs() const { return m_linkedPairs; }
    const tapegrove::DamageMap& damage() const { return m_damage; }
    bool joinStereo() const { return m_joinStereo; }
    const tapegrove::OptionalText& destination() const { return m_destination; }
    const tapegrove::OptionalText& abletonDestination() const { return m_abletonDestination; }
    bool leadingSilence() const { return m_leadingSilence; }
    bool busy() const { return m_busy; }
    double progress() const { return m_progress; }
    const QString& status() const { return m_status; }
    const QString& log() const { return m_log; }
    const tapegrove::OptionalText& lastExport() const { return m_lastExport; }
    bool mixerTransport() const { return m_mixerTransport; }
    const tapegrove::MixerStateMap& mixerStates() const { return m_mixerStates; }
    double mixerCue() const { return m_mixerCue; }
    const tapegrove::OptionalInspected& inspected() const { return m_inspected; }
    MainTab mainTab() const { return m_mainTab; }
    bool showInspector() const { return m_showInspector; }
    bool showExport() const { return m_showExport; }
    bool showReadCD() const { return m_showReadCD; }
    bool exportTempoMIDI() const { return m_exportTempoMIDI; }
    bool aafEmbedAudio() const { return m_aafEmbedAudio; }
    ExportFormat exportFormat() const { return m_exportFormat; }
    ExportScope exportScope() const { return m_exportScope; }
    bool exportCombine() const { return m_exportCombine; }
    const tapegrove::WaveMap& waves() const { return m_waves; }
    double wavesProgress() const { return m_wavesProgress; }
    bool renamingSong() const { return m_renamingSong; }
    const tapegrove::OptionalText& sessionURL() const { return m_sessionURL; }
    bool sessionDirty() const { return m_sessionDirty; }
    const tapegrove::OptionalText& lastLiveSet() const { return m_lastLiveSet; }
    bool showCombine() const { return m_showCombine; }
    const tapegrove::CombinePartList& combineParts() const { return m_combineParts; }
    const QString& combineName() const { return m_combineName; }
    MigrationTarget combineTarget() const { return m_combineTarget; }

    void setChoices(tapegrove::ChoiceList value);
    void setSelectedProject(tapegrove::OptionalText value);
    void setSelectedTracks(tapegrove::IdSet value);
    void setGroups(tapegrove::GroupList value);
    void setExpanded(tapegrove::IdSet value);
    void setHideTiny(bool value);
    void setFocusedGroup(tapegrove::OptionalText value);
    void setScenes(tapegrove::SceneList value);
    void setActiveScene(tapegrove::OptionalIndex value);
    void setLinkedPairs(tapegrove::ChannelSet value);
    void setDamage(tapegrove::DamageMap value);
    void setJoinStereo(bool value);
    void setDestination(tapegrove::OptionalText value);
    void setAbletonDestination(tapegrove::OptionalText value);
    void setLeadingSilence(bool value);
    void setBusy(bool value);
    void setProgress(double value);
    void setStatus(QString value);
    void setLog(QString value);
    void setLastExport(tapegrove::OptionalText value);
    void setMixerTransport(bool value);
    void setMixerStates(tapegrove::MixerStateMap value);
    void setMixerCue(double value);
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
    void setWaves(tapegrove::WaveMap value);
    void setWavesProgress(double value);
    void setRenamingSong(bool value);
    void setSessionURL(tapegrove::OptionalText value);
    void setSessionDirty(bool value);
    void setLastLiveSet(tapegrove::OptionalText value);
    void setShowCombine(bool value);
    void setCombineParts(tapegrove::CombinePartList value);
    void setCombineName(QString value);
    void setCombineTarget(MigrationTarget value);

    // Fixed parts.
    PreviewPlayer& previewPlayer() const { return *m_previewPlayer; }
    MixerEngine& mixer() const { return *m_mixer; }
    CDReader* cdReader() const { return m_cdReader.get(); }
    WaveformBuilder& waveforms() const { return *m_waveforms; }
    FilePanel& panels() const { return *m_panels; }
    RevealService& reveal() const { return *m_reveal; }
    const std::shared_ptr<CancellationFlag>& cancellation() const { return m_cancellation; }
    void setCancellation(std::shared_ptr<CancellationFlag> flag) { m_cancellation = std::move(flag); }
    const std::shared_ptr<CancellationFlag>& wavesFlag() const { return m_wavesFlag; }
    const PendingVolumes& pendingVolumes() const { return m_pendingVolumes; }
    const OptionalText& pendingSelection() const { return m_pendingSelection; }
    void setPendingSelection(OptionalText id) { m_pendingSelection = std::move(id); }

    // The selected song's list entry; absent when nothing (valid) is selected.
    std::optional<ProjectChoice> choice() const;
    // Appends `text` and a line feed to the log.
    void appendLog(const QString& text);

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

    // Selection loading.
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
    void finishLoad(LoadOutcome outcome);
    // Position of a song in the list.
    std::optional<std::size_t> indexOf(const QString& id) const;
    // Selects the first song of the list, or nothing when it is empty.
    void selectFirst();
    void reapplyNames(std::size_t index);
    void connectServices();
    // Stores the song's groups when a song is selected.
    void storeGroups();
    std::optional<std::size_t> groupIndex(const QString& groupID) const;
    // The engine's live state, remembered under the song it holds.
    void rememberMixerState();
    void previewTracks(const std::vector<AudioTrack>& tracks, const QString& label);
    void writeFolderSetting(const char* key, const OptionalText& folder);

    tapegrove::ChoiceList m_choices;
    tapegrove::OptionalText m_selectedProject;
    tapegrove::IdSet m_selectedTracks;
    tapegrove::GroupList m_groups;
    tapegrove::IdSet m_expanded;
    bool m_hideTiny = true;
    tapegrove::OptionalText m_focusedGroup;
    tapegrove::SceneList m_scenes;
    tapegrove::OptionalIndex m_activeScene;
    tapegrove::ChannelSet m_linkedPairs;
    tapegrove::DamageMap m_damage;
    bool m_joinStereo = true;
    tapegrove::OptionalText m_destination{};
    tapegrove::OptionalText m_abletonDestination{};
    bool m_leadingSilence = true;
    bool m_busy = false;
    double m_progress = 0;
    QString m_status;
    QString m_log;
    tapegrove::OptionalText m_lastExport;
    std::unique_ptr<PreviewPlayer> m_previewPlayer;
    std::unique_ptr<MixerEngine> m_mixer;
    bool m_mixerTransport = false;
    tapegrove::MixerStateMap m_mixerStates;
    double m_mixerCue = 0;
    QMetaObject::Connection m_mixerObservation;
    bool m_mixerPreparationOwnsBusy = false;
    std::shared_ptr<CancellationFlag> m_cancellation = std::make_shared<CancellationFlag>();
    tapegrove::OptionalInspected m_inspected;
    MainTab m_mainTab = MainTab::Tracks;
    bool m_showInspector = true;
    bool m_showExport = false;
    bool m_showReadCD = false;
    PendingVolumes m_pendingVolumes;
    std::unique_ptr<CDReader> m_cdReader;
    bool m_exportTempoMIDI{};
    bool m_aafEmbedAudio{};
    ExportFormat m_exportFormat = ExportFormat::Wav;
    ExportScope m_exportScope = ExportScope::All;
    bool m_exportCombine = false;
    tapegrove::WaveMap m_waves;
    double m_wavesProgress = 1.0;
    std::shared_ptr<CancellationFlag> m_wavesFlag = std::make_shared<CancellationFlag>();
    bool m_renamingSong = false;
    tapegrove::OptionalText m_sessionURL;
    bool m_sessionDirty = false;
    OptionalText m_pendingSelection;
    tapegrove::OptionalText m_lastLiveSet;
    bool m_showCombine = false;
    tapegrove::CombinePartList m_combineParts;
    QString m_combineName;
    MigrationTarget m_combineTarget = MigrationTarget::Ableton;
    std::shared_ptr<WaveformBuilder> m_waveforms;
    std::shared_ptr<FilePanel> m_panels;
    std::shared_ptr<RevealService> m_reveal;
    std::future<void> m_loading;               // the running image loader, if any
    std::vector<std::future<void>> m_waveJobs; // waveform workers not yet joined
};

} // namespace tapegrove
