#pragma once

#include "cdread/copy_outcome.h"
#include "cdread/optical_disc.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;
class QTimer;

namespace tapegrove {

class DiscDrives;

// What a reader is made with. The application passes the real drives, the helper's
// location and its arguments; tests pass canned drives, the helper from the build and a
// fake elevator.
struct CDReaderSetup {
    std::shared_ptr<DiscDrives> drives{}; // null: no drives are listed
    QStringList arguments{};              // the application's arguments
    // The absolute path of discreader, empty when it is not there.
    std::function<QString()> helper{};
    // The program that runs the helper with administrator rights.
    QString elevator = QStringLiteral("/usr/bin/pkexec");
    // Where the private work folders go; empty: the user's runtime folder.
    QString workRoot{};
    // Whether the user may read a device directly (no elevation needed).
    std::function<bool(const QString&)> readable{};
    // How long after an ejection the drives are listed again.
    int ejectSettleMs = 2000;

    // The running application's: the system's drives, its arguments, the helper beside it.
    static CDReaderSetup forApplication();
};

// The controller of reading a backup CD: the discs found, the user's choices and the
// state of the copy that discreader makes. The application model creates one and keeps
// it for its life. Every field is read and changed on the main thread.
class CDReader : public QObject {
    Q_OBJECT

public:
    using Phase = CDPhase;
    static constexpr const char* folderKey = "imagesDestination";
    static constexpr const char* testDiscID = "teste";
    static constexpr int kPollMs = 500;

    // A reader without drives or helper.
    explicit CDReader(QObject* parent = nullptr);
    explicit CDReader(CDReaderSetup setup, QObject* parent = nullptr);
    // A running copy is asked to stop and waited for, so no image is left without its map.
    ~CDReader() override;

    const std::vector<OpticalDisc>& discs() const { return m_discs; }
    const std::optional<QString>& selected() const { return m_selected; }
    bool scanning() const { return m_scanning; }
    const Phase& phase() const { return m_phase; }
    std::int64_t done() const { return m_done; }
    std::int64_t total() const { return m_total; }
    std::int64_t bad() const { return m_bad; }
    const QDateTime& startedAt() const { return m_startedAt; }
    int retries() const { return m_retries; }
    const QString& discName() const { return m_discName; }
    const std::optional<QString>& folder() const { return m_folder; }
    const std::optional<QString>& ejectMessage() const { return m_ejectMessage; }
    const std::optional<QString>& testFile() const { return m_testFile; }
    // The private folder of the running copy; empty when none runs.
    const QString& workFolder() const { return m_work; }

    void setSelected(std::optional<QString> id);
    // 1 to 10 attempts per hard sector.
    void setRetries(int retries);
    void setDiscName(QString name);
    // Also stored as the default images folder (removed when absent).
    void setFolder(std::optional<QString> folder);
    // Back to the setup: only from an ended copy.
    void setIdle();

    bool reading() const { return m_phase.kind == Phase::Kind::Reading; }
    // A disc being read is never ejected.
    bool canEject() const { return !reading(); }

    // Lists the discs in the background and publishes them.
    void scan();
    // Ejects the selected disc (never while reading), then lists the discs again.
    void eject();
    // Copies the selected disc into a new folder of the images folder; the finished
    // image's path goes to onFinished. Does nothing while reading, without a selected
    // disc among the discs, or without an images folder.
    void start(std::function<void(const QString&)> onFinished);
    // Asks the running copy to stop through its cancel file.
    void cancel();
    // Asks the running copy to stop and waits for it, up to msecs; true when none runs.
    bool cancelAndWait(int msecs);

    // The speed and the time left while reading; empty when they cannot be told yet.
    QString speedText() const;
    static QString speedText(std::int64_t done, std::int64_t total, double elapsedSeconds);
    static QString defaultName();
    // The progress line's first three numbers (done, total, bad); absent with fewer.
    static std::optional<std::array<std::int64_t, 3>> parseProgress(const QByteArray& text);
    static QString defaultName(const QDateTime& now);

signals:
    void discsChanged();
    void selectedChanged();
    void scanningChanged();
    void phaseChanged();
    void doneChanged();
    void totalChanged();
    void badChanged();
    void startedAtChanged();
    void retriesChanged();
    void discNameChanged();
    void folderChanged();
    void ejectMessageChanged();
    // A copy ended, however: with its image, a failure (one at the start
    // included) or a cancel.
    void copyEnded(const tapegrove::CDPhase& phase);

private:
    void publishDiscs(std::vector<OpticalDisc> discs);
    void poll();
    void completed();
    void finish(Phase phase);
    void removeTarget();

    CDReaderSetup m_setup;
    std::vector<OpticalDisc> m_discs;
    std::optional<QString> m_selected;
    bool m_scanning = false;
    Phase m_phase;
    std::int64_t m_done = 0;
    std::int64_t m_total = 0;
    std::int64_t m_bad = 0;
    QDateTime m_startedAt = QDateTime::currentDateTime();
    int m_retries = 3;
    QString m_discName;
    std::optional<QString> m_folder;
    std::optional<QString> m_ejectMessage;
    std::optional<QString> m_testFile;

    // The running copy.
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    QString m_work;
    QString m_target;
    QString m_image;
    bool m_elevated = false;
    QByteArray m_errors;
    std::function<void(const QString&)> m_onFinished;

    // Scans and ejections; waited for before the reader goes.
    QThreadPool m_pool;
};

} // namespace tapegrove
