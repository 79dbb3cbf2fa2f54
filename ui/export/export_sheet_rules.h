#pragma once

#include "model/tapegrove_model.h"

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace tapegrove {

// The facts of the model the export sheet decides its texts, visibility and
// enabled states from, taken in one go so the rules are plain functions.
struct ExportSheetState {
    bool busy = false;
    bool hasSong = false;       // a current song is selected
    bool songSupported = false; // its recording mode can be decoded
    TapegroveModel::ExportFormat format = TapegroveModel::ExportFormat::Wav;
    TapegroveModel::ExportScope scope = TapegroveModel::ExportScope::All;
    bool combine = false;     // the model's exportCombine, shown or not
    int songCount = 0;        // entries of the song list
    int vtrackCount = 0;      // every V-Track of the current song, tiny ones too
    int markedCount = 0;      // entries of selectedTracks
    int sceneCount = 0;       // the song's scenes
    bool anyIncluded = false; // some combine entry takes part

    friend bool operator==(const ExportSheetState&, const ExportSheetState&) = default;
};

ExportSheetState exportSheetState(const TapegroveModel& model);

namespace ExportSheetRules {

using Format = TapegroveModel::ExportFormat;
using Scope = TapegroveModel::ExportScope;

// The format picker's segments, left to right.
const std::vector<Format>& formats();
QString formatLabel(Format format);
// The text under the picker.
QString formatDescription(Format format);

bool wavChosen(const ExportSheetState& s);
// Several songs go into one project: a DAW format, the toggle on and more than one song listed.
bool combining(const ExportSheetState& s);
// Whether "Exportar" can start a run.
bool canExport(const ExportSheetState& s);

// The scope items offered, in order ("scenes" for WAV only).
std::vector<Scope> scopes(const ExportSheetState& s);
QString scopeLabel(Scope scope, const ExportSheetState& s);
bool scopeEnabled(const ExportSheetState& s);
bool showsCombineToggle(const ExportSheetState& s);

bool showsAafEmbedding(const ExportSheetState& s);
bool showsLeadingSilence(const ExportSheetState& s);
bool showsTemplateButton(const ExportSheetState& s);
QString folderBoxTitle(const ExportSheetState& s);

// When the format changes to one without scenes, a scope of scenes falls back to all.
std::optional<Scope> scopeAfterFormatChange(Format format, Scope scope);

// The second line of a combine row: mode · tempo · V-Tracks · image.
QString combineDetail(const ProjectChoice& choice);
// An offset in seconds as the user's locale writes it, 0 to 3 fraction digits.
QString offsetText(double seconds, const QLocale& locale);
// The typed offset; absent when it is not a finite number in that locale.
std::optional<double> parseOffset(const QString& text, const QLocale& locale);

} // namespace ExportSheetRules

} // namespace tapegrove
