#include "ui/status_bar.h"

#include "model/window_handlers.h"
#include "ui/widget_test_support.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tapegrove {
namespace {

using testkit::WindowFixture;

struct StatusBarTest : WindowFixture {
    WindowHandlers handlers{*model};
    StatusBar bar{*model, handlers, model->reveal(), [this](const QString& path) { opened.append(path); }};
};

TEST_F(StatusBarTest, JobProgressAndCancel)
{
    EXPECT_TRUE(bar.progressBar()->isHidden());
    EXPECT_TRUE(bar.cancelButton()->isHidden());
    EXPECT_EQ(bar.statusLabel()->text(), QStringLiteral("Selecione as imagens dos seus backups."));

    listTwoSongs();
    ASSERT_TRUE(testkit::waitUntil([&] { return model->wavesProgress() >= 1.0; }));
    model->prepareMixer(false);
    model.mixer->reportProgress(0.25, QStringLiteral("Decodificando 1 de 4…"));
    EXPECT_FALSE(bar.progressBar()->isHidden());
    EXPECT_EQ(bar.progressBar()->width(), 140);
    EXPECT_EQ(bar.progressBar()->value(), 250);
    EXPECT_FALSE(bar.cancelButton()->isHidden());
    EXPECT_EQ(bar.statusLabel()->text(), QStringLiteral("Decodificando 1 de 4…"));

    // The mixer's preparation is what the button cancels, not the export flag.
    bar.cancelButton()->click();
    EXPECT_FALSE(model.mixer->preparing());
    EXPECT_FALSE(model->cancellation()->cancelled());
    EXPECT_TRUE(bar.progressBar()->isHidden());
}

TEST_F(StatusBarTest, WaveformProgressOnlyWhenNoJobRuns)
{
    model.waveforms->closeGate();
    listTwoSongs();
    EXPECT_LT(model->wavesProgress(), 1.0);
    EXPECT_FALSE(bar.progressBar()->isHidden());
    EXPECT_EQ(bar.progressBar()->width(), 100);
    EXPECT_FALSE(bar.wavesCaption()->isHidden());
    EXPECT_EQ(bar.wavesCaption()->text(), QStringLiteral("Desenhando formas de onda…"));
    EXPECT_TRUE(bar.cancelButton()->isHidden());

    model->prepareMixer(false);
    EXPECT_EQ(bar.progressBar()->width(), 140);
    EXPECT_TRUE(bar.wavesCaption()->isHidden());
    model.mixer->cancelPreparation();
    model.waveforms->openGate();
    ASSERT_TRUE(testkit::waitUntil([&] { return model->wavesProgress() >= 1.0; }));
    EXPECT_TRUE(bar.progressBar()->isHidden());
    EXPECT_TRUE(bar.wavesCaption()->isHidden());
}

TEST_F(StatusBarTest, PreviewErrorShowsInRedUntilCleared)
{
    listTwoSongs();
    model->previewTrack(model->choice()->project.tracks.front());
    model.player->fail(QStringLiteral("Falha ao renderizar a prévia."));
    EXPECT_EQ(bar.statusLabel()->text(), QStringLiteral("Falha ao renderizar a prévia."));
    EXPECT_EQ(bar.statusLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    model->removeDuplicates();
    EXPECT_EQ(bar.statusLabel()->text(), QStringLiteral("Falha ao renderizar a prévia."));
}

TEST_F(StatusBarTest, LastProjectAndExportButtons)
{
    EXPECT_TRUE(bar.projectButton()->isHidden());
    EXPECT_TRUE(bar.exportButton()->isHidden());
    testkit::internals(*model).jobStatus().setLastLiveSet(QStringLiteral("/saida/Banda.AAF"));
    testkit::internals(*model).jobStatus().setLastExport(QStringLiteral("/saida"));
    EXPECT_EQ(bar.projectButton()->text(), QStringLiteral("Mostrar DAWproject"));
    EXPECT_EQ(bar.exportButton()->text(), QStringLiteral("Mostrar no gerenciador de arquivos"));
    bar.projectButton()->click();
    bar.exportButton()->click();
    EXPECT_EQ(model.reveal->revealed, std::vector<QString>{"/saida/Banda.AAF"});
    EXPECT_EQ(opened, QStringList{"/saida"});

    testkit::internals(*model).jobStatus().setLastLiveSet(QStringLiteral("/saida/Banda.als"));
    EXPECT_EQ(bar.projectButton()->text(), QStringLiteral("Abrir no Ableton"));
    bar.projectButton()->click();
    EXPECT_EQ(opened, (QStringList{"/saida", "/saida/Banda.als"}));
    testkit::internals(*model).jobStatus().setLastLiveSet(std::nullopt);
    EXPECT_TRUE(bar.projectButton()->isHidden());
}

} // namespace
} // namespace tapegrove
