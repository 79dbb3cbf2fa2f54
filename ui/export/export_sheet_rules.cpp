/*
 * Turns a snapshot of the model into the export sheet's texts, visibility and enabled states.
 * exportSheetState reads every fact the rules need in one pass, and each ExportSheetRules function
 * then reads only that struct, never the model. Most rules branch on whether WAV is chosen: WAV
 * alone offers the scenes scope and leading silence, while the DAW formats offer combining several
 * songs into one project. When combining applies, it overrides the scope in both canExport and
 * scopeEnabled. The offset helpers convert seconds to and from the user's locale for the combine
 * rows.
 */
#include "ui/export/export_sheet_rules.h"

#include "ui/ui_text.h"

#include <algorithm>
#include <cmath>

namespace tapegrove {

// With no selected song, hasSong and songSupported are false and vtrackCount is 0. songCount,
// markedCount and sceneCount still come from the model's own lists.
ExportSheetState exportSheetState(const TapegroveModel& model)
{
    ExportSheetState s;
    s.busy = model.busy();
    const ProjectChoice* choice = model.choice();
    s.hasSong = choice != nullptr;
    s.songSupported = choice && choice->project.supported();
    s.format = model.exportFormat();
    s.scope = model.exportScope();
    s.combine = model.exportCombine();
    s.songCount = static_cast<int>(model.choices().size());
    s.vtrackCount = choice ? static_cast<int>(choice->project.tracks.size()) : 0;
    s.markedCount = static_cast<int>(model.selectedTracks().size());
    s.sceneCount = static_cast<int>(model.scenes().size());
    const auto& parts = model.combineParts();
    // True when at least one combine entry has include set. An empty list gives false, so
    // combining with no entries can never export.
    s.anyIncluded = std::any_of(parts.begin(), parts.end(), [](const CombinePart& part) { return part.include; });
    return s;
}

namespace ExportSheetRules {

const std::vector<Format>& formats()
{
    // The order here is the picker's left-to-right order. The rules test checks formats()[n]
    // against its rows, so a new format needs a label, a description and a test row.
    static const std::vector<Format> all{Format::Wav, Format::Ableton, Format::Dawproject, Format::Logic, Format::Aaf};
    return all;
}

QString formatLabel(Format format)
{
    switch (format) {
        case Format::Wav:
            return uiText("WAVs");
        case Format::Ableton:
            return uiText("Ableton Live");
        case Format::Dawproject:
            return uiText("DAWproject");
        case Format::Logic:
            return uiText("Logic Pro");
        case Format::Aaf:
            return uiText("AAF (Logic / Pro Tools)");
    }
    // Reached only for a value outside the enum, which gives an empty label.
    return {};
}

QString formatDescription(Format format)
{
    switch (format) {
        case Format::Wav:
            return uiText("Um WAV por V-Track, organizados em pastas por grupo, com os nomes que você deu.");
        case Format::Ableton:
            return uiText(
                "Uma sessão do Ableton Live: uma pista por V-Track, clipes nas posições do VS, cores dos grupos e "
                "BPM.");
        case Format::Dawproject:
            return uiText(
                "Um arquivo .dawproject para Cubase (Pro/Artist 14.0.20+ ou 15), Studio One e Bitwig: "
                "Arquivo › Importar › DAWproject.");
        case Format::Logic:
            return uiText(
                "Um XML para o Logic Pro (File › Import › Final Cut Pro XML) com uma pista por V-Track e os "
                "WAVs alinhados ao lado. O Logic não recebe as cores nem o andamento por XML: use o MIDI de "
                "tempo abaixo.");
        case Format::Aaf:
            return uiText("No Logic Pro, use File › Import › AAF. No Pro Tools, abra o AAF em File › Open Session.");
    }
    return {};
}

bool wavChosen(const ExportSheetState& s)
{
    return s.format == Format::Wav;
}

bool combining(const ExportSheetState& s)
{
    // All three conditions must hold. WAV never combines, and a single listed song never combines
    // even with the flag on, so the flag can stay set across format or song-list changes without
    // locking the scope.
    return !wavChosen(s) && s.combine && s.songCount > 1;
}

bool canExport(const ExportSheetState& s)
{
    // These checks come before the combining branch, so a busy model or an unsupported song blocks
    // a combined run as well as a single-song one.
    if (s.busy || !s.hasSong || !s.songSupported)
        return false;
    // Combining ignores the scope entirely: a Marked scope with nothing marked still exports if
    // any entry is included.
    if (combining(s))
        return s.anyIncluded;
    switch (s.scope) {
        case Scope::All:
            return true;
        case Scope::Marked:
            // Marked needs at least one selected track, and Scenes needs at least one scene; All
            // only needs the checks above.
            return s.markedCount > 0;
        case Scope::Scenes:
            return s.sceneCount > 0;
    }
    return false;
}

std::vector<Scope> scopes(const ExportSheetState& s)
{
    // Scenes is offered only for WAV. Under a project format the current scope is moved off Scenes
    // by scopeAfterFormatChange.
    if (wavChosen(s))
        return {Scope::All, Scope::Marked, Scope::Scenes};
    return {Scope::All, Scope::Marked};
}

QString scopeLabel(Scope scope, const ExportSheetState& s)
{
    // Only the prefix goes through uiText; the count and the closing parenthesis are appended. For
    // example, the key "Todas as V-Tracks (" with count 5 gives "Todas as V-Tracks (5)".
    const auto counted = [](const char* key, int count) {
        return uiText(key) + QString::number(count) + QStringLiteral(")");
    };
    switch (scope) {
        case Scope::All:
            return counted("Todas as V-Tracks (", s.vtrackCount);
        case Scope::Marked:
            return counted("Só as marcadas (", s.markedCount);
        case Scope::Scenes:
            return counted("Cenas: uma pasta por cena (", s.sceneCount);
    }
    return {};
}

bool scopeEnabled(const ExportSheetState& s)
{
    return !combining(s);
}

bool showsCombineToggle(const ExportSheetState& s)
{
    // The threshold of two songs matches the songCount > 1 in combining, so the toggle is visible
    // exactly when turning it on would combine.
    return !wavChosen(s) && s.songCount >= 2;
}

bool showsAafEmbedding(const ExportSheetState& s)
{
    return s.format == Format::Aaf;
}

bool showsLeadingSilence(const ExportSheetState& s)
{
    return wavChosen(s);
}

bool showsTemplateButton(const ExportSheetState& s)
{
    return s.format == Format::Ableton;
}

QString folderBoxTitle(const ExportSheetState& s)
{
    return wavChosen(s) ? uiText("Pasta dos WAVs") : uiText("Pasta dos projetos");
}

std::optional<Scope> scopeAfterFormatChange(Format format, Scope scope)
{
    // Only Scenes under a non-WAV format moves, and it moves to All. nullopt means "keep the
    // current scope", so Marked survives any format change, and switching back to WAV does not
    // restore Scenes.
    if (format != Format::Wav && scope == Scope::Scenes)
        return Scope::All;
    return std::nullopt;
}

QString combineDetail(const ProjectChoice& choice)
{
    const MusicProject& song = choice.project;
    const auto& tempos = song.metadata.tempoCandidates;
    // Only the first tempo candidate is used, printed with no decimals. With no candidates the
    // tempo reads "BPM ?".
    const QString tempo = tempos.empty() ? uiText("BPM ?") : QString::asprintf("%.0f BPM", tempos.front().bpm());
    const QString separator = QStringLiteral(" · ");
    // The pieces are the mode name, tempo, track count and the image's folder label. The label is
    // an empty string when choice.image is null.
    return song.modeName() + separator + tempo + separator + QString::number(song.tracks.size())
           + uiText(" V-Tracks · ") + (choice.image ? choice.image->folderLabel() : QString());
}

QString offsetText(double seconds, const QLocale& locale)
{
    // Tiny values would round to a signed zero.
    if (std::abs(seconds) < 0.0005)
        seconds = 0;
    // Three decimals first, with the locale's group separators; 1234.5 in pt-BR gives "1.234,500".
    QString text = locale.toString(seconds, 'f', 3);
    const QString point = locale.decimalPoint();
    // The decimal point comes after every group separator, so its last occurrence is the decimal
    // point itself.
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0)
        return text;
    const QString zero = locale.zeroDigit();
    // Trailing zero digits are removed but never past the decimal point: "1.234,500" becomes
    // "1.234,5", and "2,000" becomes "2,".
    while (text.endsWith(zero) && text.size() > at + point.size())
        text.chop(zero.size());
    // When nothing is left after the point, the point goes too, so "2," becomes "2".
    if (text.size() == at + point.size())
        text.chop(point.size());
    return text;
}

std::optional<double> parseOffset(const QString& text, const QLocale& locale)
{
    bool ok = false;
    // The text is trimmed first, so " 2.25 " parses in en-US. The locale's grouping is accepted,
    // so "1.234,5" gives 1234.5 in pt-BR.
    const double value = locale.toDouble(text.trimmed(), &ok);
    // Rejects text the locale cannot read, as well as any infinity or NaN; the test expects "inf",
    // "nan" and "1e400" all to come back absent.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace ExportSheetRules

} // namespace tapegrove
