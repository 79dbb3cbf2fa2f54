/*
 * Table-driven tests of the export sheet rules, with no model or widgets involved. Every case
 * starts from ready(), and with() edits a copy of it. Each row therefore states only how it
 * differs from a supported single song of five V-Tracks exported as WAV. CanExport checks
 * combining, scopeEnabled and canExport together in each row. WhatEachFormatShows walks formats()
 * in order, one row per format. The remaining tests cover scope labels, the combine toggle, the
 * scope fallback, combine row details, and offsets in pt-BR and en-US.
 */
#include "ui/export/export_sheet_rules.h"

#include "testing/model_songs.h"
#include "testing/song_values.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using Format = TapegroveModel::ExportFormat;
using Scope = TapegroveModel::ExportScope;
namespace R = ExportSheetRules;

// A supported song selected, nothing running, WAV of all V-Tracks.
ExportSheetState ready()
{
    // songCount 1 keeps combining off even when a row sets the flag. vtrackCount 5 supplies the
    // "(5)" of the All label.
    ExportSheetState s;
    s.hasSong = true;
    s.songSupported = true;
    s.songCount = 1;
    s.vtrackCount = 5;
    return s;
}

template <typename Change>
ExportSheetState with(Change change)
{
    // Each call starts from a fresh ready(), so one row's change never leaks into another.
    ExportSheetState s = ready();
    change(s);
    return s;
}

TEST(ExportSheetRules, CanExport)
{
    struct Row {
        const char* name;
        ExportSheetState state;
        bool combining;
        bool canExport;
    };
    // Each row's combining value also fixes its expected scopeEnabled, which must be the negation.
    const Row rows[] = {
        {"all V-Tracks", ready(), false, true},
        {"busy", with([](auto& s) { s.busy = true; }), false, false},
        {"no song", with([](auto& s) { s.hasSong = false, s.songSupported = false, s.vtrackCount = 0; }), false, false},
        {"unsupported mode", with([](auto& s) { s.songSupported = false; }), false, false},
        {"unsupported mode, marked",
         with([](auto& s) { s.songSupported = false, s.scope = Scope::Marked, s.markedCount = 2; }), false, false},
        {"marked, none marked", with([](auto& s) { s.scope = Scope::Marked; }), false, false},
        {"marked, two marked", with([](auto& s) { s.scope = Scope::Marked, s.markedCount = 2; }), false, true},
        {"scenes, none", with([](auto& s) { s.scope = Scope::Scenes; }), false, false},
        {"scenes, three", with([](auto& s) { s.scope = Scope::Scenes, s.sceneCount = 3; }), false, true},
        // Combining ignores the scope and asks only for an included song.
        {"combining, one included", with([](auto& s) {
             // A Marked scope with markedCount 0 would block a single-song run. canExport is still
             // true here because, while combining, only anyIncluded counts.
             s.format = Format::Ableton, s.combine = true, s.songCount = 2, s.scope = Scope::Marked,
             s.anyIncluded = true;
         }),
         true, true},
        {"combining, none included", with([](auto& s) { s.format = Format::Aaf, s.combine = true, s.songCount = 3; }),
         true, false},
        {"combining while busy", with([](auto& s) {
             // busy is checked before combining, so an included song still cannot start.
             s.format = Format::Logic, s.combine = true, s.songCount = 2, s.anyIncluded = true, s.busy = true;
         }),
         true, false},
        // The flag alone does not combine: WAV, or a single song, exports the song by scope.
        {"combine flag with WAV", with([](auto& s) { s.combine = true, s.songCount = 2, s.scope = Scope::Marked; }),
         false, false},
        {"combine flag with one song",
         with([](auto& s) { s.format = Format::Dawproject, s.combine = true, s.anyIncluded = false; }), false, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(R::combining(row.state), row.combining) << row.name;
        // scopeEnabled must be exactly !combining in every row, with no case of its own.
        EXPECT_EQ(R::scopeEnabled(row.state), !row.combining) << row.name;
        EXPECT_EQ(R::canExport(row.state), row.canExport) << row.name;
    }
}

TEST(ExportSheetRules, WhatEachFormatShows)
{
    struct Row {
        Format format;
        const char* label;
        std::vector<Scope> scopes;
        bool aaf, silence, templateButton;
        const char* folderBox;
    };
    // Ableton alone shows the template button, AAF alone the embedding toggle, and WAV alone
    // leading silence, the scenes scope and the WAV folder title.
    const Row rows[] = {
        {Format::Wav, "WAVs", {Scope::All, Scope::Marked, Scope::Scenes}, false, true, false, "Pasta dos WAVs"},
        {Format::Ableton, "Ableton Live", {Scope::All, Scope::Marked}, false, false, true, "Pasta dos projetos"},
        {Format::Dawproject, "DAWproject", {Scope::All, Scope::Marked}, false, false, false, "Pasta dos projetos"},
        {Format::Logic, "Logic Pro", {Scope::All, Scope::Marked}, false, false, false, "Pasta dos projetos"},
        {Format::Aaf, "AAF (Logic / Pro Tools)", {Scope::All, Scope::Marked}, true, false, false, "Pasta dos projetos"},
    };
    // The sizes must match first; otherwise the indexed loop could read past formats() or leave a
    // format unchecked.
    ASSERT_EQ(R::formats().size(), std::size(rows));
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        const Row& row = rows[n];
        // row is captured by reference, which is safe here because the lambda runs before with()
        // returns.
        const ExportSheetState s = with([&](auto& state) { state.format = row.format; });
        EXPECT_EQ(R::formats()[n], row.format);
        EXPECT_EQ(R::formatLabel(row.format), QString::fromUtf8(row.label));
        EXPECT_EQ(R::scopes(s), row.scopes) << row.label;
        EXPECT_EQ(R::showsAafEmbedding(s), row.aaf) << row.label;
        EXPECT_EQ(R::showsLeadingSilence(s), row.silence) << row.label;
        EXPECT_EQ(R::showsTemplateButton(s), row.templateButton) << row.label;
        EXPECT_EQ(R::folderBoxTitle(s), QString::fromUtf8(row.folderBox)) << row.label;
    }
    // Exact description texts are pinned only for DAWproject and AAF.
    EXPECT_EQ(R::formatDescription(Format::Dawproject),
              QStringLiteral("Um arquivo .dawproject para Cubase (Pro/Artist 14.0.20+ ou 15), Studio One e Bitwig: "
                             "Arquivo › Importar › DAWproject."));
    EXPECT_EQ(
        R::formatDescription(Format::Aaf),
        QStringLiteral("No Logic Pro, use File › Import › AAF. No Pro Tools, abra o AAF em File › Open Session."));
}

TEST(ExportSheetRules, ScopeLabelsCombineToggleAndScopeFallback)
{
    // markedCount 2 and sceneCount 9 differ from vtrackCount 5, so each label visibly carries its
    // own count.
    const ExportSheetState s = with([](auto& state) { state.markedCount = 2, state.sceneCount = 9; });
    EXPECT_EQ(R::scopeLabel(Scope::All, s), QStringLiteral("Todas as V-Tracks (5)"));
    EXPECT_EQ(R::scopeLabel(Scope::Marked, s), QStringLiteral("Só as marcadas (2)"));
    EXPECT_EQ(R::scopeLabel(Scope::Scenes, s), QStringLiteral("Cenas: uma pasta por cena (9)"));
    // A default state, as with no song selected, still yields a label, with count 0.
    EXPECT_EQ(R::scopeLabel(Scope::All, ExportSheetState{}), QStringLiteral("Todas as V-Tracks (0)"));

    // The toggle: a DAW format and at least two songs.
    EXPECT_FALSE(R::showsCombineToggle(with([](auto& state) { state.songCount = 2; })));
    // A single song hides the toggle even under a DAW format, just as WAV hides it with two songs.
    EXPECT_FALSE(R::showsCombineToggle(with([](auto& state) { state.format = Format::Ableton; })));
    // The toggle needs both a DAW format and a songCount of at least 2.
    EXPECT_TRUE(R::showsCombineToggle(with([](auto& state) { state.format = Format::Logic, state.songCount = 2; })));

    // Scenes under a project format falls back to All. Marked under any format, and Scenes under
    // WAV, give nullopt and stay as they are.
    EXPECT_EQ(R::scopeAfterFormatChange(Format::Ableton, Scope::Scenes), Scope::All);
    EXPECT_EQ(R::scopeAfterFormatChange(Format::Aaf, Scope::Marked), std::nullopt);
    EXPECT_EQ(R::scopeAfterFormatChange(Format::Wav, Scope::Scenes), std::nullopt);
}

TEST(ExportSheetRules, CombineRowDetail)
{
    // Song "a" has two V-Tracks, and it is given two tempo candidates to show that only the first
    // one is read.
    MusicProject tempo = testkit::song(QStringLiteral("a"), {testkit::vtrack(1, 1, {}), testkit::vtrack(2, 3, {})});
    tempo.mode = 1;
    tempo.metadata.tempoCandidates = {testkit::tempoEntry(1198, 0, 19), testkit::tempoEntry(900, 4, 19)};
    MusicProject plain = testkit::song(QStringLiteral("b"), {testkit::vtrack(1, 1, {})});
    const ImageRef image = testkit::blankImage();
    // Mode 1 yields "MT2", the first tempo candidate yields "120 BPM", and the blank image's
    // folder label is "imagens".
    EXPECT_EQ(R::combineDetail({image, tempo}), QStringLiteral("MT2 · 120 BPM · 2 V-Tracks · imagens"));
    // With no tempo candidates the text is "BPM ?". The suffix stays " V-Tracks" even for one
    // track.
    EXPECT_EQ(R::combineDetail({image, plain}), QStringLiteral("MT1 · BPM ? · 1 V-Tracks · imagens"));
}

TEST(ExportSheetRules, OffsetsInTheUsersLocale)
{
    // pt-BR writes "," as the decimal point and "." for grouping, and en-US the reverse. Each row
    // shows the same value in both notations.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Row {
        double seconds;
        const char* brazil;
        const char* us;
    };
    // 3.0006 rounds up at the third decimal to 3.001. ±0.0001 falls under the 0.0005 threshold and
    // prints as a plain "0". 1234.5 keeps its group separator.
    const Row rows[] = {
        {0, "0", "0"},
        {1.5, "1,5", "1.5"},
        {2.25, "2,25", "2.25"},
        {0.1234, "0,123", "0.123"},
        {3.0006, "3,001", "3.001"},
        {-1.5, "-1,5", "-1.5"},
        {1234.5, "1.234,5", "1,234.5"},
        {0.0001, "0", "0"},
        {-0.0001, "0", "0"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(R::offsetText(row.seconds, brazil), QString::fromUtf8(row.brazil)) << row.seconds;
        EXPECT_EQ(R::offsetText(row.seconds, us), QString::fromUtf8(row.us)) << row.seconds;
    }
    // Parsing accepts the locale's decimal point and grouping, and surrounding spaces are trimmed.
    EXPECT_EQ(R::parseOffset(QStringLiteral("1,5"), brazil), 1.5);
    EXPECT_EQ(R::parseOffset(QStringLiteral(" 2.25 "), us), 2.25);
    EXPECT_EQ(R::parseOffset(QStringLiteral("1.234,5"), brazil), 1234.5);
    EXPECT_EQ(R::parseOffset(QStringLiteral("-0,5"), brazil), -0.5);
    // Empty text, letters, a trailing unit, the infinity and NaN spellings, and an overflowing
    // exponent must all give nullopt.
    for (const char* bad : {"", "abc", "1,5s", "inf", "nan", "1e400"})
        EXPECT_EQ(R::parseOffset(QString::fromUtf8(bad), brazil), std::nullopt) << bad;
}

} // namespace
} // namespace tapegrove
