#pragma once

#include <QString>

#include <optional>

namespace tapegrove {

class TapegroveModel;

// What the status bar shows, taken from the model and its preview player.
struct StatusState {
    bool busy = false;
    double progress = 0;
    QString status;
    double wavesProgress = 1;
    QString previewError;
    std::optional<QString> lastProject; // the last migration's project file
    std::optional<QString> lastExport;  // the last run's root folder
};

StatusState statusState(const TapegroveModel& model);

// The progress shown at the left: a job's, the waveforms', or none.
enum class JobIndicator { None, Job, Waveforms };

// The button for the last project file: opened with its application, or
// shown in the file manager.
struct ProjectButton {
    QString title;
    bool opens = false;
};

namespace StatusRules {

inline constexpr int kJobBarWidth = 140;
inline constexpr int kWavesBarWidth = 100;

// A job wins over the waveforms, so their bar never shows while a job runs.
JobIndicator indicator(const StatusState& state);
// Loading images cannot be cancelled; every other job can.
bool cancelVisible(const StatusState& state);
QString wavesCaption();
// A preview error wins over the model's status until the player clears it.
QString statusText(const StatusState& state);
bool statusIsError(const StatusState& state);
// By the file's extension, compared exactly as written.
ProjectButton projectButton(const QString& path);
QString exportButtonTitle();

} // namespace StatusRules

} // namespace tapegrove
