#include "ui/report/report_rules.h"

#include "testing/song_values.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::song;
using testkit::vtrack;

const char* const kOwnImageTip =
    "Dica: limpar o CD e lê-lo de novo (“Ler CD…”, de preferência em outro drive e com "
    "mais tentativas) pode recuperar esses setores.";
const char* const kOtherImageTip =
    "Dica: reler o CD em outro drive e completar a imagem no IsoBuster pode recuperar esses setores.";

MusicProject withIssues(QStringList issues)
{
    MusicProject project = song(QStringLiteral("s"), {vtrack(1, 1, {}), vtrack(2, 3, {}), vtrack(10, 12, {})});
    project.issues = std::move(issues);
    return project;
}

TEST(ReportRules, StatusByDamageAndImage)
{
    const ReportRules::Damage none;
    const ReportRules::Damage two{{"1-1", {{0, 44100}}}, {"2-3", {{0, 10}}}};
    struct Row {
        QStringList issues;
        const ReportRules::Damage* damage;
        bool mapFound;
        std::int64_t bad;
        const char* text;
        bool warning;
    };
    const Row rows[] = {
        {{}, &none, false, 0, "Backup consistente (mapa de setores do IsoBuster não encontrado).", false},
        // Without a map, the unreadable sectors it would list are unknown.
        {{}, &none, false, 5, "Backup consistente (mapa de setores do IsoBuster não encontrado).", false},
        {{}, &none, true, 12, "O CD tem 12 setor(es) não lido(s), mas nenhum afeta esta música.", false},
        {{}, &none, true, 0, "Integridade: CD lido sem erros e backup consistente.", false},
        {{}, &two, true, 12, "2 V-Track(s) com trechos danificados (saem em silêncio)", true},
        {{"Evento sobreposto"}, &none, true, 0, "0 V-Track(s) com trechos danificados (saem em silêncio)", true},
        {{"Evento sobreposto"}, &two, false, 0, "2 V-Track(s) com trechos danificados (saem em silêncio)", true},
    };
    for (const Row& row : rows) {
        const ReportRules::Status status = ReportRules::status(withIssues(row.issues), *row.damage,
                                                               {QStringLiteral("/x/CD.ibq"), row.mapFound, row.bad});
        EXPECT_EQ(status.text, QString::fromUtf8(row.text));
        EXPECT_EQ(status.warning, row.warning) << row.text;
        EXPECT_EQ(status.symbol, row.warning ? QStringLiteral("exclamationmark.triangle.fill")
                                             : QStringLiteral("checkmark.seal.fill"));
    }
}

TEST(ReportRules, DamageLinesFollowTheSongOrder)
{
    // Map order would put "10-12" before "2-3"; the song's order puts it last.
    const ReportRules::Damage damage{
        {"10-12", {{44100 * 61 + 19404, 44100 * 62}}},
        {"2-3", {{66150, 88200}, {44100 * 65, 44100 * 66 + 11025}}},
        {"9-9", {{0, 10}}}, // not a V-Track of this song
    };
    EXPECT_EQ(ReportRules::damageLines(withIssues({}), damage),
              (QStringList{"Pista 02 · V-Track 03: 0:01.50–0:02.00, 1:05.00–1:06.25",
                           "Pista 10 · V-Track 12: 1:01.44–1:02.00"}));
    EXPECT_TRUE(ReportRules::damageLines(withIssues({}), {}).isEmpty());
}

TEST(ReportRules, IssueLinesAreBulleted)
{
    EXPECT_EQ(ReportRules::issueLines(withIssues({"Evento sobreposto em P01", "Take fragmentado: TAKE0003"})),
              (QStringList{"• Evento sobreposto em P01", "• Take fragmentado: TAKE0003"}));
    EXPECT_TRUE(ReportRules::issueLines(withIssues({})).isEmpty());
}

TEST(ReportRules, TipOnlyForDamagedSongsByTheImageExtension)
{
    const ReportRules::Damage one{{"1-1", {{0, 10}}}};
    struct Row {
        const char* url;
        bool damaged;
        const char* tip;
    };
    const Row rows[] = {
        {"/imagens/Disco/CD.vsimg", true, kOwnImageTip},
        {"/imagens/Disco/CD.VSIMG", true, kOwnImageTip},
        {"/imagens/Disco/CD.VsImg", true, kOwnImageTip},
        {"/backups/CD.ibq", true, kOtherImageTip},
        {"/backups/CD.iso", true, kOtherImageTip},
        {"/backups/vsimg", true, kOtherImageTip},
        {"/backups/CD.vsimg.iso", true, kOtherImageTip},
        {"/imagens/Disco/CD.vsimg", false, ""},
        {"/backups/CD.ibq", false, ""},
    };
    for (const Row& row : rows) {
        const QString url = QString::fromUtf8(row.url);
        EXPECT_EQ(ReportRules::tip(withIssues({}), row.damaged ? one : ReportRules::Damage{}, url),
                  QString::fromUtf8(row.tip))
            << row.url;
    }
    // Issues alone count as damage.
    EXPECT_EQ(ReportRules::tip(withIssues({"x"}), {}, QStringLiteral("/a/CD.ibp")), QString::fromUtf8(kOtherImageTip));
}

TEST(ReportRules, LogDigestAndButtons)
{
    EXPECT_EQ(ReportRules::logText(QString()), QStringLiteral("Nenhuma operação realizada."));
    EXPECT_EQ(ReportRules::logText(QStringLiteral("a\nb\n")), QStringLiteral("a\nb\n"));
    EXPECT_FALSE(ReportRules::canClearLog(QString()));
    EXPECT_TRUE(ReportRules::canClearLog(QStringLiteral("\n")));
    EXPECT_TRUE(ReportRules::canSaveInformation(false));
    EXPECT_FALSE(ReportRules::canSaveInformation(true));
    EXPECT_EQ(ReportRules::digestLine(QStringLiteral("ab12")), QStringLiteral("SHA-256: ab12"));
}

} // namespace
} // namespace tapegrove
