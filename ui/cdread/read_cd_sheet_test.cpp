#include "ui/cdread/read_cd_sheet.h"

#include "cdread/cd_reader.h"
#include "cdread/disc_drives.h"
#include "testing/fake_services.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"
#include "ui/folder_picker.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tapegrove {
namespace {

using testkit::waitUntil;

class CannedDrives : public DiscDrives {
public:
    QByteArray listed = R"({"blockdevices":[]})";
    std::optional<QByteArray> listBlockDevices() override { return listed; }
    std::optional<QByteArray> udevProperties(const QString&) override { return QByteArray("ID_CDROM_MEDIA_CD_R=1\n"); }
    bool ejectByRequest(const QString&) override { return false; }
    int ejectProgram(const QString&) override { return 1; }
};

QString writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

class ReadCDSheetTest : public ::testing::Test {
protected:
    ~ReadCDSheetTest() override
    {
        sheet.reset();
        reader.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void make(QStringList arguments, QString helper = QStringLiteral(DISCREADER_PATH))
    {
        CDReaderSetup setup;
        setup.drives = drives;
        setup.arguments = std::move(arguments);
        setup.helper = [helper] { return helper; };
        setup.workRoot = work.path();
        setup.ejectSettleMs = 10;
        reader = std::make_unique<CDReader>(std::move(setup));
        sheet = std::make_unique<ReadCDSheet>(*model, *reader);
        model->setShowReadCD(true);
    }
    void waitForScan()
    {
        ASSERT_TRUE(waitUntil([this] { return !reader->scanning(); }));
    }

    QPushButton* button(const QString& text) const
    {
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(sheet.get()))
                return b;
        ADD_FAILURE() << "no visible button " << text.toStdString();
        static QPushButton none;
        return &none;
    }
    // Whether a visible label holds the text.
    bool shows(const QString& text) const
    {
        for (QLabel* label : sheet->findChildren<QLabel*>())
            if (label->isVisibleTo(sheet.get()) && label->text().contains(text))
                return true;
        return false;
    }
    // Whether the sheet ends right under `lastRow` (its margin apart), once
    // pending layouts are done: no empty room left by a taller page.
    bool fitsUnder(const QWidget* lastRow) const
    {
        const auto below = [&] {
            return sheet->height() - 20 - lastRow->mapTo(sheet.get(), QPoint(0, lastRow->height())).y();
        };
        if (waitUntil([&] { return std::abs(below()) <= 1; }, 2000))
            return true;
        ADD_FAILURE() << below() << " points between the last row and the bottom margin";
        return false;
    }
    void screenshot(const char* name) const
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_FOLDER));
        EXPECT_TRUE(sheet->grab().save(QStringLiteral(SCREENSHOT_FOLDER "/%1.png").arg(QLatin1String(name))));
    }

    testkit::UserFolders folders;
    QTemporaryDir dir;
    QTemporaryDir work;
    testkit::FakeModel model;
    std::shared_ptr<CannedDrives> drives = std::make_shared<CannedDrives>();
    std::unique_ptr<CDReader> reader;
    std::unique_ptr<ReadCDSheet> sheet;
};

TEST_F(ReadCDSheetTest, SetupWithoutDiscs)
{
    make({});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(reader->scanning());
    EXPECT_TRUE(shows("Procurando CDs…"));
    EXPECT_FALSE(button("Procurar de novo")->isEnabled());
    EXPECT_TRUE(reader->discName().startsWith("CD VS "));
    EXPECT_EQ(sheet->findChild<QLineEdit*>()->text(), reader->discName());
    screenshot("setup-procurando");

    waitForScan();
    EXPECT_TRUE(shows("Nenhum CD encontrado."));
    EXPECT_TRUE(button("Procurar de novo")->isEnabled());
    EXPECT_FALSE(button("Ler CD")->isEnabled());
    EXPECT_TRUE(fitsUnder(button("Ler CD")));
    screenshot("setup-sem-disco");

    // A name the user typed stays when the sheet is opened again.
    QTest::keyClicks(sheet->findChild<QLineEdit*>(), "X");
    const QString typed = reader->discName();
    EXPECT_TRUE(typed.endsWith("X"));
    sheet->reject(); // Escape
    EXPECT_FALSE(model->showReadCD());
    EXPECT_FALSE(sheet->isVisible());
    model->setShowReadCD(true);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(reader->discName(), typed);
}

TEST_F(ReadCDSheetTest, StartNeedsAFolder)
{
    drives->listed = R"({"blockdevices":[{"name":"sr0","type":"rom","size":681984000,"label":"BACKUP 3"}]})";
    make({});
    waitForScan();
    const auto choices = sheet->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 1);
    EXPECT_TRUE(choices[0]->isChecked());
    EXPECT_TRUE(choices[0]->text().startsWith("BACKUP 3 · CD-R · "));
    EXPECT_FALSE(button("Ler CD")->isEnabled());
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(reader->phase(), CDPhase::idle()) << "Return does nothing while Ler CD is disabled";

    // The shared folder picker, with the folder's name and the volume it lies on.
    const auto* picker = sheet->findChild<FolderPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->nameLabel()->text(), QString::fromUtf8("não escolhida"));
    EXPECT_FALSE(picker->volumeLabel()->isVisibleTo(sheet.get()));
    const QString images = dir.filePath("Imagens do VS");
    ASSERT_TRUE(QDir().mkpath(images));
    model.panels->willChoose({images});
    button("Pasta das imagens…")->click();
    ASSERT_EQ(model.panels->shown.size(), 1u);
    EXPECT_EQ(model.panels->shown[0].title, "Pasta das imagens de CD");
    EXPECT_TRUE(model.panels->shown[0].foldersOnly);
    EXPECT_EQ(reader->folder(), images);
    EXPECT_EQ(picker->nameLabel()->text(), "Imagens do VS");
    EXPECT_TRUE(picker->volumeLabel()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(picker->volumeLabel()->text().isEmpty());
    EXPECT_TRUE(button("Ler CD")->isEnabled());

    // The box shows the number; the label beside it does not repeat it.
    auto* retries = sheet->findChildren<QSpinBox*>().front();
    retries->setValue(7);
    EXPECT_EQ(reader->retries(), 7);
    EXPECT_EQ(retries->text(), "7");
    EXPECT_TRUE(shows("Tentativas em cada setor difícil:"));
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        if (label->text().startsWith("Tentativas")) {
            EXPECT_EQ(label->text(), "Tentativas em cada setor difícil:");
        }
    }
    screenshot("setup");
}

TEST_F(ReadCDSheetTest, ReadingThenCancelled)
{
    const QString disc = writeScript(dir.filePath("disco.bin"), QByteArray(4096, 'x'));
    // A helper that reports progress and waits for the cancel file, as discreader would.
    const QString helper = writeScript(dir.filePath("helper"),
                                       "#!/bin/sh\nprintf '150000 340000 3\\n' > \"$3\"\n"
                                       "while [ ! -e \"$4\" ]; do sleep 0.05; done\nexit 2\n");
    make({"--cd-teste=" + disc, "--imagens=" + dir.filePath("imagens")}, helper);
    waitForScan();
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(reader->reading());
    ASSERT_TRUE(waitUntil([this] { return reader->done() == 150000; }));
    EXPECT_TRUE(shows("292 de 664 MB"));
    EXPECT_TRUE(shows("3 setor(es) ilegível(is) — serão silenciados e marcados."));
    EXPECT_FALSE(reader->canEject());
    sheet->reject(); // Escape does not leave a running copy
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(model->showReadCD());
    EXPECT_TRUE(fitsUnder(button("Cancelar")));
    screenshot("lendo");

    button("Cancelar")->click();
    ASSERT_TRUE(waitUntil([this] { return !reader->reading(); }));
    EXPECT_EQ(reader->phase(), CDPhase::cancelled());
    EXPECT_TRUE(shows("Leitura cancelada."));
    EXPECT_TRUE(button("Ler CD")->isEnabled());
    EXPECT_TRUE(fitsUnder(button("Ler CD")));
    screenshot("cancelada");
}

// After "Cancelar" the sheet says the reading was cancelled, however the
// helper then ends: stopped as asked, failing on its way out, ending well
// without an image, or killed.
TEST_F(ReadCDSheetTest, ACancelledCopyIsSaidToBeCancelledHoweverTheHelperEnds)
{
    const QString disc = writeScript(dir.filePath("disco.bin"), QByteArray(4096, 'x'));
    const struct {
        const char* ending;
        QByteArray afterCancel;
    } cases[] = {
        {"stopped", "exit 2"},
        {"failed with a message", "echo 'Erro de leitura no setor 7.' >&2; exit 3"},
        {"failed without a message", "exit 3"},
        {"0 without an image", "exit 0"},
        {"killed", "kill -9 $$"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        const QString helper = writeScript(dir.filePath(QStringLiteral("helper%1").arg(++n)),
                                           "#!/bin/sh\nprintf '10 340000 0\\n' > \"$3\"\n"
                                           "while [ ! -e \"$4\" ]; do sleep 0.05; done\n"
                                               + c.afterCancel + "\n");
        sheet.reset();
        reader.reset();
        model->setShowReadCD(false);
        make({"--cd-teste=" + disc, "--imagens=" + dir.filePath("imagens")}, helper);
        waitForScan();
        button("Ler CD")->click();
        ASSERT_TRUE(reader->reading());
        ASSERT_TRUE(waitUntil([this] { return reader->done() == 10; }));
        button("Cancelar")->click();
        ASSERT_TRUE(waitUntil([this] { return !reader->reading(); }));
        EXPECT_EQ(reader->phase(), CDPhase::cancelled());
        EXPECT_TRUE(shows("Leitura cancelada."));
        EXPECT_FALSE(shows("Erro de leitura")) << "no failure text";
        EXPECT_TRUE(QDir(dir.filePath("imagens")).isEmpty()) << "the copy's folder is gone";
    }
}

TEST_F(ReadCDSheetTest, Failed)
{
    const QString disc = writeScript(dir.filePath("disco.bin"), QByteArray(100, 'x'));
    make({"--cd-teste=" + disc, "--imagens=" + dir.filePath("imagens")});
    waitForScan();
    button("Ler CD")->click();
    ASSERT_TRUE(waitUntil([this] { return !reader->reading(); }));
    EXPECT_EQ(reader->phase(), CDPhase::failed("Disco vazio."));
    EXPECT_TRUE(shows("Disco vazio."));
    screenshot("falhou");
    // The setup's Fechar keeps the failure for the next opening.
    button("Fechar")->click();
    EXPECT_FALSE(model->showReadCD());
    model->setShowReadCD(true);
    EXPECT_TRUE(shows("Disco vazio."));
}

TEST_F(ReadCDSheetTest, TheWholeRoadWithDamage)
{
    using namespace testkit;
    SongBuilder builder(0);
    builder.take(1, randomTakePayload(8, 7)).event(StoredEvent{1, 1, 0, 60000, 0, 1});
    const SyntheticSong song = builder.build();
    const std::int64_t first = builder.payloadOffset(1) / 2048 + 4;
    const QString disc = dir.filePath("disco.bin");
    {
        QFile file(disc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(song.image->data());
    }
    const QString range = QStringLiteral("%1-%2").arg(first).arg(first + 2);
    make({"--cd-teste=" + disc, "--imagens=" + dir.filePath("imagens"), "--simular-ruins=" + range});
    waitForScan();
    reader->setDiscName(QStringLiteral("CD 3"));
    button("Ler CD")->click();
    ASSERT_TRUE(waitUntil([this] { return !reader->reading(); }, 30000));
    const QString image = dir.filePath("imagens/CD 3/CD.vsimg");
    ASSERT_EQ(reader->phase(), CDPhase::done(image)) << reader->phase().payload.toStdString();
    EXPECT_TRUE(shows("CD lido com 3 setor(es) ilegível(is)."));
    EXPECT_TRUE(shows(image));

    ASSERT_TRUE(waitUntil([this] { return !model->busy() && !model->choices().empty(); }));
    EXPECT_TRUE(shows("A imagem já foi aberta na lista de músicas."));
    EXPECT_EQ(model->choices().front().image->badSectors(), (std::vector<std::int64_t>{first, first + 1, first + 2}));
    if (!model->selectedProject())
        model->setSelectedProject(model->choices().front().id());
    model->loadGroups(); // as the window does on a new selection
    ASSERT_FALSE(model->damage().empty());
    EXPECT_EQ(model->damage().begin()->first, "1-1");

    EXPECT_FALSE(button("Ejetar CD")->isEnabled()) << "the test file is never ejected";
    button("Mostrar no gerenciador de arquivos")->click();
    EXPECT_EQ(model.reveal->revealed, std::vector<QString>{image});
    // The sheet shrinks to the short done page, and grows back for the next disc.
    EXPECT_TRUE(fitsUnder(button("Fechar")));
    screenshot("concluida");

    button("Ler outro CD")->click();
    EXPECT_EQ(reader->phase(), CDPhase::idle());
    EXPECT_TRUE(reader->discName().startsWith("CD VS "));
    EXPECT_TRUE(button("Ler CD")->isVisible());
    waitForScan();
    EXPECT_TRUE(fitsUnder(button("Ler CD")));
}

TEST_F(ReadCDSheetTest, DoneButNotOpened)
{
    // Not a backup: the copy succeeds, the model cannot open it, and the sheet says so.
    const QString disc = writeScript(dir.filePath("disco.bin"), QByteArray(8 * 2048, 'x'));
    make({"--cd-teste=" + disc, "--imagens=" + dir.filePath("imagens")});
    waitForScan();
    button("Ler CD")->click();
    ASSERT_TRUE(waitUntil([this] { return !reader->reading(); }, 30000));
    ASSERT_EQ(reader->phase().kind, CDPhase::Kind::Done);
    ASSERT_TRUE(waitUntil([this] { return !model->busy(); }));
    EXPECT_TRUE(shows("Nenhuma música pôde ser aberta desta cópia. Veja o motivo no registro, em Exibir › Relatório."));
    EXPECT_TRUE(shows("CD lido sem erros."));
    screenshot("concluida-nao-aberta");
    button("Fechar")->click();
    EXPECT_EQ(reader->phase(), CDPhase::idle());
    EXPECT_FALSE(model->showReadCD());
}

} // namespace
} // namespace tapegrove
