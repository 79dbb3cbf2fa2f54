/*
 * Table test of CopyOutcome::decide. Each case sets only the Ending fields it needs over the
 * defaults: started, normal exit, status 0, not elevated, no image, no cancel, no message. The
 * cases pin the order of the checks: Done needs status 0 and the image; 2 is always a cancel; 126
 * is a dismissal only when elevated; a cancel request makes every ending but a finished image a
 * cancel; otherwise the message, then a generic text, describes the failure.
 */
#include "cdread/copy_outcome.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(CopyOutcomeTest, ExitStatusesDecide)
{
    using Ending = CopyOutcome::Ending;
    // Returned only in the Done phase.
    const QString image = QStringLiteral("/imagens/CD 3/CD.vsimg");
    struct Case {
        const char* what;
        Ending ending;
        CDPhase expected;
    };
    const std::vector<Case> cases{
        {"finished with the image", {.exitStatus = 0, .imageExists = true}, CDPhase::done(image)},
        {"0 without the image", {.exitStatus = 0}, CDPhase::failed("A leitura falhou (código 0).")},
        {"stopped through the cancel file", {.exitStatus = 2, .message = "x"}, CDPhase::cancelled()},
        {"stopped while elevated", {.exitStatus = 2, .elevated = true}, CDPhase::cancelled()},
        {"password dialog dismissed",
         {.exitStatus = 126, .elevated = true, .message = "Error executing command"},
         CDPhase::cancelled()},
        {"126 from a direct run is no dismissal",
         {.exitStatus = 126},
         CDPhase::failed("A leitura falhou (código 126).")},
        {"not authorized: the elevator's message",
         {.exitStatus = 127, .elevated = true, .message = "Not authorized"},
         CDPhase::failed("Not authorized")},
        {"the helper's failure", {.exitStatus = 3, .message = "Disco vazio."}, CDPhase::failed("Disco vazio.")},
        {"words of cancelling in a failure do not make it a cancel",
         {.exitStatus = 3, .message = "Operation cancelled (-128)"},
         CDPhase::failed("Operation cancelled (-128)")},
        {"a failure without a message", {.exitStatus = 3}, CDPhase::failed("A leitura falhou (código 3).")},
        {"killed",
         {.normalExit = false, .exitStatus = 9, .imageExists = true},
         CDPhase::failed("A leitura foi interrompida antes do fim.")},
        {"could not start",
         {.started = false, .message = "Não foi possível iniciar /x: y"},
         CDPhase::failed("Não foi possível iniciar /x: y")},
        // Once the user pressed cancel, every ending but a finished image is a cancel.
        {"cancel asked, then the helper's failure",
         {.exitStatus = 3, .cancelRequested = true, .message = "Erro de leitura."},
         CDPhase::cancelled()},
        {"cancel asked, then 0 without the image", {.exitStatus = 0, .cancelRequested = true}, CDPhase::cancelled()},
        {"cancel asked, then killed",
         {.normalExit = false, .exitStatus = 15, .cancelRequested = true},
         CDPhase::cancelled()},
        {"cancel asked, then not authorized",
         {.exitStatus = 127, .elevated = true, .cancelRequested = true, .message = "Not authorized"},
         CDPhase::cancelled()},
        {"cancel asked too late: the image is finished",
         {.exitStatus = 0, .imageExists = true, .cancelRequested = true},
         CDPhase::done(image)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyOutcome::decide(c.ending, image), c.expected) << c.what;
}

} // namespace
} // namespace tapegrove
