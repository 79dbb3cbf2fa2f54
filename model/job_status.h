#pragma once

#include "base/cancellation_flag.h"
#include "model/model_part.h"

#include <QString>

#include <memory>
#include <optional>

namespace tapegrove {

// The state of the long job that runs (image loading, a mixer preparation,
// an export or migration): busy, progress, the status line, the report log,
// the last run's folders and its cancellation flag. Every part that runs a
// job reports through it.
class JobStatus : public ModelPart {
public:
    explicit JobStatus(TapegroveModel& model);

    bool busy() const { return m_busy; }
    double progress() const { return m_progress; }
    const QString& status() const { return m_status; }
    const QString& log() const { return m_log; }
    // How many times the log was emptied. Between two of them the log only
    // grows at its end, so a viewer that holds its first n characters and
    // sees the same count needs only what follows them.
    quint64 logResets() const { return m_logResets; }
    const std::optional<QString>& lastExport() const { return m_lastExport; }
    const std::optional<QString>& lastLiveSet() const { return m_lastLiveSet; }
    const std::shared_ptr<CancellationFlag>& cancellation() const { return m_cancellation; }

    void setBusy(bool value);
    void setProgress(double value);
    void setStatus(QString value);
    // Appends `text` and a line feed, without copying or comparing the log.
    void appendLog(const QString& text);
    void clearLog();
    void setLastExport(std::optional<QString> value);
    void setLastLiveSet(std::optional<QString> value);
    void setCancellation(std::shared_ptr<CancellationFlag> flag) { m_cancellation = std::move(flag); }

private:
    bool m_busy = false;
    double m_progress = 0;
    QString m_status;
    QString m_log;
    quint64 m_logResets = 0;
    std::optional<QString> m_lastExport;
    std::optional<QString> m_lastLiveSet;
    std::shared_ptr<CancellationFlag> m_cancellation = std::make_shared<CancellationFlag>();
};

} // namespace tapegrove
