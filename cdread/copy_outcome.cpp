#include "cdread/copy_outcome.h"

namespace tapegrove::CopyOutcome {

namespace {

constexpr int kHelperCancelled = 2;
constexpr int kElevatorDismissed = 126;

} // namespace

CDPhase decide(const Ending& ending, const QString& imagePath)
{
    if (!ending.started)
        return CDPhase::failed(ending.message);
    if (ending.normalExit) {
        if (ending.exitStatus == 0 && ending.imageExists)
            return CDPhase::done(imagePath);
        if (ending.exitStatus == kHelperCancelled || (ending.elevated && ending.exitStatus == kElevatorDismissed))
            return CDPhase::cancelled();
    }
    // However the helper or the elevator ended after the user's request (a signal,
    // a failure while stopping), the user asked for it.
    if (ending.cancelRequested)
        return CDPhase::cancelled();
    if (!ending.message.isEmpty())
        return CDPhase::failed(ending.message);
    if (!ending.normalExit)
        return CDPhase::failed(QStringLiteral("A leitura foi interrompida antes do fim."));
    return CDPhase::failed(QStringLiteral("A leitura falhou (código %1).").arg(ending.exitStatus));
}

} // namespace tapegrove::CopyOutcome
