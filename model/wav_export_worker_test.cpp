#include "model/wav_export_worker.h"

#include "model/export_planning.h"
#include "testing/file_fixtures.h"
#include "testing/limited_folder.h"
#include "testing/outside_program.h"
#include "testing/qt_printers.h"
#include "testing/synthetic_song.h"
#include "testing/wav_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::folderTree;
using testkit::jq;
using testkit::randomTakePayload;
using testkit::SongBuilder;
using testkit::StoredEvent;
using testkit::SyntheticSong;

QStringList lines(const QString& text)
{
    QStringList result = text.split(QLatin1Char('\n'));
    EXPECT_EQ(result.back(), QString()) << "the text ends with a line feed";
    result.removeLast();
    return result;
}

QString readText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

const AudioTrack& trackOf(const MusicProject& song, int track, int vtrack = 1)
{
    for (const AudioTrack& candidate : song.tracks) {
        if (candidate.track == track && candidate.vtrack == vtrack)
            return candidate;
    }
    throw std::logic_error("no such V-Track");
}

// Tracks 1 and 2 play take 1 from 0.5 s to 0.75 s (48 kHz), track 3 plays
// take 2 from 1 s to 1.25 s; a tempo of 120 BPM.
SyntheticSong threeTracks(std::vector<std::int64_t> badSectors = {})
{
    SongBuilder builder(0);
    builder.take(1, randomTakePayload(1, 11))
        .take(2, randomTakePayload(1, 12))
        .event(StoredEvent{1, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{2, 1, 1500, 2250, 0, 1})
        .event(StoredEvent{3, 1, 3000, 3750, 0, 2})
        .tempo(testkit::TempoEntry{});
    builder.badSectors(std::move(badSectors));
    return builder.build();
}

class WavExportWorkerTest : public ::testing::Test {
protected:
    WavExportJob job(const SyntheticSong& song, std::vector<ExportItem> items, const QStringList& plan = {})
    {
        const ExportPlanning::TempoSummary tempo = ExportPlanning::tempoSummary(song.project);
        WavExportJob job;
        job.choice = ProjectChoice{song.image, song.project};
        job.root = ExportPlanning::createExportRoot(m_dir.path(), QStringLiteral("DEMO"), tempo.shortLabel,
                                                    QStringLiteral("WAV"));
        job.items = std::move(items);
        job.planLines = plan;
        job.tempoLines = tempo.lines;
        job.leadingSilence = true;
        job.tempoMIDI = true;
        job.flag = std::make_shared<CancellationFlag>();
        return job;
    }

    QStringList header(const SyntheticSong& song) const
    {
        return {QStringLiteral("Tapegrove"), QStringLiteral("Origem: ") + song.image->url(),
                QStringLiteral("SHA-256: ") + song.image->digest(), song.image->warning(), QString()};
    }

    WavExportOutcome run(const WavExportJob& job, const std::function<void(const QString&)>& onStatus = {})
    {
        return WavExportWorker::run(
            job,
            [&](const QString& text) {
                m_statuses.append(text);
                if (onStatus)
                    onStatus(text);
            },
            [&](double fraction) { m_progress.push_back(fraction); });
    }

    QTemporaryDir m_dir;
    QStringList m_statuses;
    std::vector<double> m_progress;
};

TEST_F(WavExportWorkerTest, WritesEveryItemTheTempoMapAndTheInformationFiles)
{
    const SyntheticSong song = threeTracks();
    const MusicProject& p = song.project;
    const QString folder = QStringLiteral("01 Grupo");
    const std::vector<ExportItem> items = {
        {{trackOf(p, 1), trackOf(p, 2)}, folder, folder, QStringLiteral("Grupo")},
        {{trackOf(p, 3)}, folder, folder, QStringLiteral("Grupo")},
    };
    const QStringList plan = {QStringLiteral("Grupos — DEMO"), QStringLiteral("(plano)"), QString()};
    const WavExportJob j = job(song, items, plan);
    const WavExportOutcome outcome = run(j);

    const QStringList expected =
        header(song) + plan
        + QStringList{QStringLiteral("Mapa de tempo em MIDI: Tempo - DEMO (120 BPM).mid"),
                      QStringLiteral("OK — 01 Grupo/01 Grupo - P01-02 V01 estereo.wav, 0.750 s"),
                      QStringLiteral("OK — 01 Grupo/01 Grupo - P03 V01.wav, 1.250 s"),
                      QStringLiteral("2/2 WAV(s) concluído(s).")};
    EXPECT_EQ(lines(outcome.logText), expected);
    EXPECT_EQ(readText(QDir(j.infoFolder()).filePath(QStringLiteral("Relatorio.txt"))), outcome.logText);
    EXPECT_EQ(outcome.status, QStringLiteral("2/2 WAV(s) concluído(s)."));
    EXPECT_EQ(outcome.lastExport, j.root);
    EXPECT_EQ(m_statuses, (QStringList{QStringLiteral("Convertendo 01 Grupo - P01-02 V01 estereo…"),
                                       QStringLiteral("Convertendo 01 Grupo - P03 V01…")}));
    EXPECT_EQ(m_progress, (std::vector<double>{0.5, 1.0}));

    EXPECT_EQ(folderTree(j.root),
              (QStringList{QStringLiteral("01 Grupo"), QStringLiteral("01 Grupo/01 Grupo - P01-02 V01 estereo.wav"),
                           QStringLiteral("01 Grupo/01 Grupo - P03 V01.wav"),
                           QStringLiteral("Tempo - DEMO (120 BPM).mid"), QStringLiteral("VS-1680 Info"),
                           QStringLiteral("VS-1680 Info/Relatorio.txt"), QStringLiteral("VS-1680 Info/info.json")}));

    const testkit::WavReport stereo =
        testkit::inspectWav(QDir(j.root).filePath(QStringLiteral("01 Grupo/01 Grupo - P01-02 V01 estereo.wav")));
    ASSERT_TRUE(stereo.ok) << stereo.error.toStdString();
    EXPECT_EQ(stereo.soxiChannels, 2);
    EXPECT_EQ(stereo.soxiRate, 48000);
    EXPECT_EQ(stereo.soxiSamples, 36000);
    const testkit::WavReport mono =
        testkit::inspectWav(QDir(j.root).filePath(QStringLiteral("01 Grupo/01 Grupo - P03 V01.wav")));
    ASSERT_TRUE(mono.ok) << mono.error.toStdString();
    EXPECT_EQ(mono.soxiChannels, 1);
    EXPECT_EQ(mono.soxiSamples, 60000);

    const QString info = QDir(j.infoFolder()).filePath(QStringLiteral("info.json"));
    EXPECT_EQ(
        jq(QStringLiteral("[.[] | [.group, .groupFolder, .tempo, has(\"left\"), has(\"track\"), .samples]]"), info),
        QStringLiteral(
            R"x([["Grupo","01 Grupo","Andamento: 120 BPM · compasso 4/4 (lido do backup, interpretação preliminar)",true,false,36000],)x"
            R"x(["Grupo","01 Grupo","Andamento: 120 BPM · compasso 4/4 (lido do backup, interpretação preliminar)",false,true,60000]])x"));
}

TEST_F(WavExportWorkerTest, CancellingInTheMiddleKeepsWhatFinishedAndNothingPartial)
{
    const SyntheticSong song = threeTracks();
    const MusicProject& p = song.project;
    const std::vector<ExportItem> items = {
        {{trackOf(p, 1)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")},
        {{trackOf(p, 2)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")},
        {{trackOf(p, 3)}, QStringLiteral("02 B"), QStringLiteral("02 B"), QStringLiteral("B")},
    };
    WavExportJob j = job(song, items);
    j.tempoMIDI = false;
    // The user cancels while the second file is being written: the exporter sees the flag.
    const WavExportOutcome outcome = run(j, [&](const QString& text) {
        if (text.contains(QStringLiteral("P02")))
            j.flag->cancel();
    });
    EXPECT_EQ(lines(outcome.logText),
              (header(song)
               + QStringList{QStringLiteral("OK — 01 A/01 A - P01 V01.wav, 0.750 s"),
                             QStringLiteral("Cancelado pelo usuário; arquivos concluídos foram preservados."),
                             QStringLiteral("1/3 WAV(s) concluído(s).")}));
    EXPECT_EQ(outcome.status, QStringLiteral("Conversão cancelada — 1 WAV(s) salvo(s)."));
    EXPECT_EQ(m_progress, (std::vector<double>{1.0 / 3}));
    EXPECT_EQ(
        folderTree(j.root),
        (QStringList{QStringLiteral("01 A"), QStringLiteral("01 A/01 A - P01 V01.wav"), QStringLiteral("VS-1680 Info"),
                     QStringLiteral("VS-1680 Info/Relatorio.txt"), QStringLiteral("VS-1680 Info/info.json")}));
    EXPECT_EQ(jq(QStringLiteral("length"), QDir(j.infoFolder()).filePath(QStringLiteral("info.json"))),
              QStringLiteral("1"));
}

TEST_F(WavExportWorkerTest, CancellingBeforeTheFirstItem)
{
    const SyntheticSong song = threeTracks();
    WavExportJob j =
        job(song, {{{trackOf(song.project, 3)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")}});
    j.flag->cancel();
    const WavExportOutcome outcome = run(j);
    EXPECT_EQ(lines(outcome.logText).mid(5),
              (QStringList{QStringLiteral("Mapa de tempo em MIDI: Tempo - DEMO (120 BPM).mid"),
                           QStringLiteral("Cancelado pelo usuário; arquivos concluídos foram preservados."),
                           QStringLiteral("0/1 WAV(s) concluído(s).")}));
    EXPECT_EQ(outcome.status, QStringLiteral("Conversão cancelada — 0 WAV(s) salvo(s)."));
    EXPECT_TRUE(m_progress.empty());
}

TEST_F(WavExportWorkerTest, FailuresOfOneItemOrOfTheTempoMapAreReportedAndTheRunGoesOn)
{
    const SyntheticSong song = threeTracks();
    const MusicProject& p = song.project;
    const std::vector<ExportItem> items = {
        {{trackOf(p, 1)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")},
        {{trackOf(p, 3)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")},
    };
    WavExportJob j = job(song, items);
    j.leadingSilence = false;
    // Something already sits where the tempo map and the first WAV go.
    QDir(j.root).mkpath(QStringLiteral("01 A"));
    for (const QString& taken :
         {QStringLiteral("Tempo - DEMO (120 BPM).mid"), QStringLiteral("01 A/01 A - P01 V01.wav")}) {
        QFile file(QDir(j.root).filePath(taken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("antigo");
    }
    const WavExportOutcome outcome = run(j);
    EXPECT_EQ(lines(outcome.logText).mid(5),
              (QStringList{QStringLiteral("ERRO — Destino já existe: Tempo - DEMO (120 BPM).mid."),
                           QStringLiteral("ERRO — 01 A - P01 V01: Destino já existe: 01 A - P01 V01."),
                           QStringLiteral("OK — 01 A/01 A - P03 V01.wav, 0.250 s"),
                           QStringLiteral("1/2 WAV(s) concluído(s).")}));
    EXPECT_EQ(outcome.status, QStringLiteral("1/2 WAV(s) concluído(s)."));
    EXPECT_EQ(readText(QDir(j.root).filePath(QStringLiteral("01 A/01 A - P01 V01.wav"))), QStringLiteral("antigo"));
    EXPECT_EQ(m_progress, (std::vector<double>{0.5, 1.0}));
}

TEST_F(WavExportWorkerTest, AnInformationFolderThatCannotBeMadeStopsEverything)
{
    const SyntheticSong song = threeTracks();
    WavExportJob j =
        job(song, {{{trackOf(song.project, 3)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")}});
    QFile blocker(j.infoFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const WavExportOutcome outcome = run(j);
    const QStringList report = lines(outcome.logText).mid(5);
    ASSERT_EQ(report.size(), 4) << report.join(u'\n').toStdString();
    EXPECT_EQ(report[0], QStringLiteral("ERRO — Falha ao criar ") + j.infoFolder() + QStringLiteral(": File exists."));
    EXPECT_EQ(report[1], QStringLiteral("0/1 WAV(s) concluído(s)."));
    EXPECT_TRUE(report[2].startsWith(QStringLiteral("Falha ao salvar metadados da exportação: ")));
    EXPECT_TRUE(report[3].startsWith(QStringLiteral("Falha ao salvar relatório: ")));
    EXPECT_EQ(folderTree(j.root), QStringList{QStringLiteral("VS-1680 Info")});
    EXPECT_EQ(outcome.lastExport, j.root);
}

TEST_F(WavExportWorkerTest, DamageLinesComeBeforeTheirFileAndARemovedRootIsNoResult)
{
    // Take 2's first sector is unreadable: track 3 loses the start of its audio.
    SongBuilder probe(0);
    probe.take(1, randomTakePayload(1, 11)).take(2, randomTakePayload(1, 12));
    const std::int64_t sector = probe.payloadOffset(2) / 2048;
    const SyntheticSong song = threeTracks({sector});
    const WavExportJob j =
        job(song, {{{trackOf(song.project, 3)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")}});
    const WavExportOutcome outcome = WavExportWorker::run(
        j, [](const QString&) {}, [&](double) { QDir(j.root).removeRecursively(); });
    const QStringList report = lines(outcome.logText).mid(6);
    ASSERT_GE(report.size(), 2);
    EXPECT_TRUE(report[0].startsWith(QStringLiteral("   ⚠ trechos danificados (silenciados): 0:01.00–")))
        << report[0].toStdString();
    EXPECT_EQ(report[1], QStringLiteral("OK — 01 A/01 A - P03 V01.wav, 1.250 s"));
    EXPECT_EQ(outcome.lastExport, std::nullopt);
}

// The items of a run render one after another into the same memory: a
// shorter item after a longer one, and an item after one that failed halfway,
// must each hold only their own audio, as an independent reader sees it.
TEST_F(WavExportWorkerTest, EachItemHoldsOnlyItsOwnAudio)
{
    SongBuilder builder(0);
    builder.take(1, randomTakePayload(2, 21))
        .take(2, randomTakePayload(1, 22))
        .take(3, randomTakePayload(1, 23))
        .event(StoredEvent{1, 1, 0, 2500, 0, 1})    // 40000 samples of take 1
        .event(StoredEvent{2, 1, 1250, 1312, 0, 2}) // 992 samples of take 2 from 20000
        .event(StoredEvent{3, 1, 0, 1875, 0, 1})    // 30000 samples of take 1, then take 3
        .event(StoredEvent{3, 1, 1875, 1876, 0, 3})
        .event(StoredEvent{4, 1, 1560, 1600, 0, 2}); // 640 samples of take 2 from 24960
    const SyntheticSong song = builder.build();
    MusicProject project = song.project;
    project.takes[testkit::takeName(3)].size = 40 * 32768; // reading take 3 fails
    std::vector<ExportItem> items;
    for (const int track : {1, 2, 3, 4})
        items.push_back(
            {{trackOf(project, track)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")});
    WavExportJob j = job(song, items);
    j.choice.project = project;
    j.tempoMIDI = false;
    const WavExportOutcome outcome = run(j);
    EXPECT_EQ(lines(outcome.logText).mid(5),
              (QStringList{QStringLiteral("OK — 01 A/01 A - P01 V01.wav, 0.833 s"),
                           QStringLiteral("OK — 01 A/01 A - P02 V01.wav, 0.437 s"),
                           QStringLiteral("ERRO — 01 A - P03 V01: Registro truncado: TAKE0003."),
                           QStringLiteral("OK — 01 A/01 A - P04 V01.wav, 0.533 s"),
                           QStringLiteral("3/4 WAV(s) concluído(s).")}));

    const QByteArray take1 = song.decodedTake(testkit::takeName(1));
    const QByteArray take2 = song.decodedTake(testkit::takeName(2));
    const auto frames = [&](int track) {
        const testkit::WavReport wav =
            testkit::inspectWav(QDir(j.root).filePath(QStringLiteral("01 A/01 A - P0%1 V01.wav").arg(track)));
        EXPECT_TRUE(wav.ok) << wav.error.toStdString();
        return wav.frameBytes;
    };
    EXPECT_EQ(frames(1), take1.left(80000));
    EXPECT_EQ(frames(2), QByteArray(40000, '\0') + take2.left(1984));
    EXPECT_EQ(frames(4), QByteArray(49920, '\0') + take2.left(1280));
}

TEST_F(WavExportWorkerTest, AFullDiskFailsTheItemAndLeavesNoPartialFile)
{
    const SyntheticSong song = threeTracks();
    const testkit::LimitedFolder full = testkit::LimitedFolder::full(m_dir.path(), 96 * 1024);
    if (!full.available())
        GTEST_SKIP() << "no small file system on this machine";
    WavExportJob j =
        job(song, {{{trackOf(song.project, 3)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")},
                   {{trackOf(song.project, 1)}, QStringLiteral("01 A"), QStringLiteral("01 A"), QStringLiteral("A")}});
    j.root = ExportPlanning::createExportRoot(full.path(), QStringLiteral("DEMO"), std::nullopt, QStringLiteral("WAV"));
    const WavExportOutcome outcome = run(j);
    const QStringList report = lines(outcome.logText).mid(5);
    ASSERT_GE(report.size(), 3) << report.join(u'\n').toStdString();
    // 1.25 s of 16-bit mono does not fit in 96 KiB; 0.75 s does.
    EXPECT_TRUE(report[1].startsWith(QStringLiteral("ERRO — 01 A - P03 V01: Falha ao gravar ")))
        << report[1].toStdString();
    EXPECT_EQ(report[2], QStringLiteral("OK — 01 A/01 A - P01 V01.wav, 0.750 s"));
    for (const QString& path : folderTree(j.root))
        EXPECT_FALSE(path.endsWith(QStringLiteral(".partial"))) << path.toStdString();
}

} // namespace
} // namespace tapegrove
