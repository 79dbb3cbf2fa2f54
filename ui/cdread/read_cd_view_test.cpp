#include "ui/cdread/read_cd_view.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using namespace ReadCDView;

TEST(ReadCDViewTest, PagesFollowThePhase)
{
    const std::vector<std::pair<CDPhase, Page>> cases{
        {CDPhase::idle(), Page::Setup},
        {CDPhase::failed("x"), Page::Setup},
        {CDPhase::cancelled(), Page::Setup},
        {CDPhase::reading(), Page::Reading},
        {CDPhase::done("/a/CD.vsimg"), Page::Done},
    };
    for (const auto& [phase, expected] : cases)
        EXPECT_EQ(page(phase), expected) << static_cast<int>(phase.kind);
}

TEST(ReadCDViewTest, EnableRules)
{
    const std::optional<QString> none;
    const std::optional<QString> disc = QStringLiteral("sr0");
    const std::optional<QString> folder = QStringLiteral("/imagens");
    EXPECT_TRUE(canStart(disc, folder));
    EXPECT_FALSE(canStart(disc, none));
    EXPECT_FALSE(canStart(none, folder));
    EXPECT_FALSE(canStart(none, none));

    EXPECT_TRUE(canRescan(false));
    EXPECT_FALSE(canRescan(true));
    struct EjectCase {
        bool scanning, reading, enabled;
    };
    for (const EjectCase& c :
         std::vector<EjectCase>{{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}})
        EXPECT_EQ(canEject(c.scanning, c.reading), c.enabled) << c.scanning << c.reading;

    EXPECT_TRUE(canEjectDone(disc));
    EXPECT_TRUE(canEjectDone(none));
    EXPECT_FALSE(canEjectDone(QStringLiteral("teste")));
}

TEST(ReadCDViewTest, SetupTexts)
{
    EXPECT_EQ(discChoice({"disk4", "BACKUP 3", 681984000, "CD-R"}), "BACKUP 3 · CD-R · 650 MB (disk4)");
    EXPECT_EQ(noDiscText(true), "Procurando CDs…");
    EXPECT_EQ(noDiscText(false),
              "Nenhum CD encontrado. Coloque o CD do VS no drive. Se o sistema avisar que não "
              "consegue abrir o disco, feche o aviso e clique em “Procurar de novo”.");
    EXPECT_EQ(retriesLabel(), "Tentativas em cada setor difícil:");
    EXPECT_EQ(privilegeNote(),
              "Se o seu usuário não puder ler o drive, o sistema vai pedir a senha de administrador: "
              "só assim o CD é lido direto do drive.");

    EXPECT_EQ(setupNotice(CDPhase::idle()), std::nullopt);
    EXPECT_EQ(setupNotice(CDPhase::failed("Disco vazio.")), (Notice{"Disco vazio.", "dialog-warning", Tone::Red}));
    EXPECT_EQ(setupNotice(CDPhase::cancelled()), (Notice{"Leitura cancelada.", "process-stop", Tone::Secondary}));
}

// One disc, one figure: its line in the picker and the reading row count the
// same megabytes of 1,048,576 bytes, whatever the default locale.
TEST(ReadCDViewTest, ADiscShowsOneSizeOnItsLineAndWhileCopied)
{
    struct Case {
        std::int64_t bytes;
        const char* size;
    };
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const Case& c : {Case{734003200, "700"}, Case{681984000, "650"}, Case{3461120, "3"}, Case{1048575, "0"}}) {
        SCOPED_TRACE(c.bytes);
        const QString size = QString::fromLatin1(c.size);
        EXPECT_EQ(discChoice({"sr0", "VS", c.bytes, "CD-R"}), "VS · CD-R · " + size + " MB (sr0)");
        EXPECT_EQ(megabytesRow(0, c.bytes / 2048), "0 de " + size + " MB");
    }
    QLocale::setDefault(QLocale::c());
}

TEST(ReadCDViewTest, ReadingTexts)
{
    struct Case {
        std::int64_t done, total;
        double fraction;
        const char* row;
    };
    for (const Case& c : std::vector<Case>{{300, 340000, 300.0 / 340000, "0 de 664 MB"},
                                           {0, 0, 0, "0 de 0 MB"},
                                           {512, 1024, 0.5, "1 de 2 MB"},
                                           {340000, 340000, 1, "664 de 664 MB"},
                                           {5, -1, 0, "0 de 0 MB"}}) {
        EXPECT_DOUBLE_EQ(progressFraction(c.done, c.total), c.fraction) << c.done;
        EXPECT_EQ(megabytesRow(c.done, c.total), QString::fromUtf8(c.row)) << c.done;
    }
    EXPECT_EQ(readingNotice(0), (Notice{"Nenhum setor com erro até agora.", "emblem-ok", Tone::Green}));
    EXPECT_EQ(readingNotice(2),
              (Notice{"2 setor(es) ilegível(is) — serão silenciados e marcados.", "dialog-warning", Tone::Orange}));
}

TEST(ReadCDViewTest, DoneTexts)
{
    EXPECT_EQ(doneNotice(3, false), (Notice{"CD lido com 3 setor(es) ilegível(is). As partes afetadas saem em "
                                            "silêncio e aparecem no relatório.",
                                            "dialog-warning", Tone::Orange}));
    // No song of the copy was opened: there is no report to point to.
    EXPECT_EQ(doneNotice(3, true), (Notice{"CD lido com 3 setor(es) ilegível(is).", "dialog-warning", Tone::Orange}));
    EXPECT_EQ(doneNotice(0, false), (Notice{"CD lido sem erros.", "emblem-ok", Tone::Green}));
    EXPECT_EQ(doneNotice(0, true), (Notice{"CD lido sem erros.", "emblem-ok", Tone::Green}));
    struct Case {
        bool inList, busy;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {true, false, "A imagem já foi aberta na lista de músicas."},
             {true, true, "A imagem já foi aberta na lista de músicas."},
             {false, true, "Abrindo a imagem na lista de músicas…"},
             {false, false,
              "Nenhuma música pôde ser aberta desta cópia. Veja o motivo no registro, em Exibir › Relatório."},
         })
        EXPECT_EQ(openedText(c.inList, c.busy), QString::fromUtf8(c.text)) << c.inList << c.busy;
    EXPECT_EQ(revealTitle(), "Mostrar no gerenciador de arquivos");
}

// Only a finished copy whose image is loaded, and gave no song, counts.
TEST(ReadCDViewTest, ACopyThatOpenedNoSong)
{
    struct Case {
        CDPhase phase;
        bool busy;
        bool noSong;
    };
    const QString image = QStringLiteral("/imagens/CD 3/CD.vsimg");
    for (const Case& c : std::vector<Case>{
             {CDPhase::idle(), false, false},
             {CDPhase::reading(), false, false},
             {CDPhase::failed(QStringLiteral("falhou")), false, false},
             {CDPhase::cancelled(), false, false},
             {CDPhase::done(image), true, false},
             {CDPhase::done(image), false, true},
         })
        EXPECT_EQ(copyOpenedNoSong(c.phase, {}, c.busy), c.noSong)
            << static_cast<int>(c.phase.kind) << " busy " << c.busy;
}

} // namespace
} // namespace tapegrove
