#include "ui/status_rules.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

TEST(StatusRules, JobGroup)
{
    struct Row {
        const char* name;
        bool busy;
        double waves;
        const char* status;
        JobIndicator indicator;
        bool cancel;
    };
    const Row rows[] = {
        {"idle", false, 1, "Pronto.", JobIndicator::None, false},
        {"loading images", true, 1, "Lendo imagens…", JobIndicator::Job, false},
        {"another job", true, 1, "Exportando 3 de 9…", JobIndicator::Job, true},
        {"mixer preparing", true, 1, "Preparando cache do mixer…", JobIndicator::Job, true},
        {"a job wins over the waveforms", true, 0.3, "Exportando…", JobIndicator::Job, true},
        {"waveforms alone", false, 0.3, "Pronto.", JobIndicator::Waveforms, false},
        {"a near match is not loading", true, 1, "Lendo imagens...", JobIndicator::Job, true},
    };
    for (const Row& row : rows) {
        StatusState state;
        state.busy = row.busy;
        state.wavesProgress = row.waves;
        state.status = QString::fromUtf8(row.status);
        EXPECT_EQ(StatusRules::indicator(state), row.indicator) << row.name;
        EXPECT_EQ(StatusRules::cancelVisible(state), row.cancel) << row.name;
    }
}

TEST(StatusRules, PreviewErrorWinsOverTheStatus)
{
    StatusState state;
    state.status = QStringLiteral("3 projeto(s) na lista.");
    EXPECT_EQ(StatusRules::statusText(state), state.status);
    EXPECT_FALSE(StatusRules::statusIsError(state));
    state.previewError = QStringLiteral("Falha ao renderizar.");
    EXPECT_EQ(StatusRules::statusText(state), state.previewError);
    EXPECT_TRUE(StatusRules::statusIsError(state));
}

TEST(StatusRules, ProjectButtonByExactExtension)
{
    struct Row {
        const char* path;
        const char* title;
        bool opens;
    };
    const Row rows[] = {
        {"/x/Banda.als", "Abrir no Ableton", true},         {"/x/Banda.aaf", "Mostrar AAF", false},
        {"/x/Banda.fcpxml", "Mostrar XML do Logic", false}, {"/x/Banda.dawproject", "Mostrar DAWproject", false},
        {"/x/Banda.ALS", "Mostrar DAWproject", false},      {"/x/Banda.AAF", "Mostrar DAWproject", false},
        {"/x/Banda", "Mostrar DAWproject", false},
    };
    for (const Row& row : rows) {
        const ProjectButton button = StatusRules::projectButton(QString::fromUtf8(row.path));
        EXPECT_EQ(button.title, QString::fromUtf8(row.title)) << row.path;
        EXPECT_EQ(button.opens, row.opens) << row.path;
    }
}

} // namespace
} // namespace tapegrove
