#include "model/project_file_actions.h"

#include "exporters/ableton_exporter.h"
#include "testing/fake_file_panel.h"
#include "testing/fake_reveal_service.h"
#include "testing/synthetic_song.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

class ProjectFileActions : public ::testing::Test {
protected:
    testkit::UserFolders folders;
    testkit::FakeFilePanel panel;
    QStringList lines;
    LogLine log = [this](const QString& line) { lines.append(line); };
    testkit::FakeRevealService reveal;
    const std::vector<QString>& revealed = reveal.revealed;
    QTemporaryDir picked;

    QString file(const char* name, const QByteArray& bytes)
    {
        const QString path = picked.filePath(QString::fromLatin1(name));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }
};

TEST_F(ProjectFileActions, ChoosingATemplateInstallsItOrLogsWhyNot)
{
    // Asking and installing, as the model does them on two threads.
    const auto choose = [&] {
        if (const std::optional<QString> path = askForAbletonTemplate(panel))
            log(installAbletonTemplate(*path));
    };
    panel.willCancel();
    choose();
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_EQ(panel.shown.size(), 1u);
    EXPECT_EQ(panel.shown[0].title, QStringLiteral("Modelo do Ableton"));
    EXPECT_EQ(panel.shown[0].extensions, QStringList{QStringLiteral("als")});
    EXPECT_EQ(AbletonExporter::templateInUse(), AbletonExporter::bundledTemplate());

    QFile builtIn(*AbletonExporter::bundledTemplate());
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    panel.willChoose({file("Meu modelo.als", builtIn.readAll())});
    panel.willChoose({file("plain.als", "<AudioClip Id=\"0\" Time=\"0\">")});
    choose();
    choose();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Modelo do Ableton atualizado: Meu modelo.als"),
                                  QStringLiteral("ERRO no modelo: Não foi possível ler o modelo do Ableton.")}));
    EXPECT_EQ(AbletonExporter::templateInUse(), AbletonExporter::customTemplate());
}

TEST_F(ProjectFileActions, SavingTheInformationFolderReportsAndShowsIt)
{
    const testkit::SyntheticSong song =
        testkit::SongBuilder(0).name(QStringLiteral("SONG 01")).take(1, testkit::randomTakePayload(1, 3)).build();
    ProjectChoice choice{song.image, song.project};
    choice.project.name = QStringLiteral("Minha/Canção");

    exportProjectMetadata(nullptr, panel, log, reveal);
    EXPECT_TRUE(panel.shown.empty());
    panel.willCancel();
    exportProjectMetadata(&choice, panel, log, reveal);
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_EQ(panel.shown.size(), 1u);
    EXPECT_TRUE(panel.shown[0].foldersOnly);
    EXPECT_TRUE(panel.shown[0].mayCreateFolders);
    EXPECT_EQ(panel.shown[0].title, QStringLiteral("Salvar informações do projeto"));

    panel.willChoose({picked.path()});
    panel.willChoose({picked.path()});
    exportProjectMetadata(&choice, panel, log, reveal);
    exportProjectMetadata(&choice, panel, log, reveal);
    const QStringList made = QDir(picked.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made.size(), 2);
    for (const QString& name : made)
        EXPECT_TRUE(name.startsWith(QString::fromUtf8("Minha_Canção_Metadados_"))) << name.toStdString();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Metadados salvos: ") + revealed[0]);
    EXPECT_TRUE(QFile::exists(revealed[1] + QStringLiteral("/Origem.json")));

    panel.willChoose({picked.filePath(QStringLiteral("missing"))});
    exportProjectMetadata(&choice, panel, log, reveal);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ERRO nos metadados: "))) << lines[2].toStdString();
    EXPECT_EQ(revealed.size(), 2);
}

} // namespace
} // namespace tapegrove
