#pragma once

#include <QString>

namespace tapegrove {

// The state of one copy: nothing started, running, finished with the image's path,
// failed with a message, or stopped by the user.
struct CDPhase {
    enum class Kind { Idle, Reading, Done, Failed, Cancelled };
    Kind kind = Kind::Idle;
    QString payload; // the image path when done, the message when failed

    static CDPhase idle() { return {}; }
    static CDPhase reading() { return {Kind::Reading, {}}; }
    static CDPhase done(QString image) { return {Kind::Done, std::move(image)}; }
    static CDPhase failed(QString message) { return {Kind::Failed, std::move(message)}; }
    static CDPhase cancelled() { return {Kind::Cancelled, {}}; }

    friend bool operator==(const CDPhase&, const CDPhase&) = default;
};

// How an ended copy turns out, from exit statuses and the cancel file: the helper's 0
// (with the image present), 2 (stopped through the cancel file) and 3 (failure), and the
// elevator's 126 (the user dismissed the password dialog) and 127 (not authorized, no
// agent). Once the user asked to stop, any ending but a finished image is a cancel.
namespace CopyOutcome {

struct Ending {
    bool started = true;    // false: the program could not be started at all
    bool normalExit = true; // false: it was killed or crashed
    int exitStatus = 0;
    bool elevated = false; // it ran through the elevator program
    bool imageExists = false;
    bool cancelRequested = false; // the cancel file exists
    QString message{};            // the trimmed standard error, or the start error
};

CDPhase decide(const Ending& ending, const QString& imagePath);

} // namespace CopyOutcome
} // namespace tapegrove
