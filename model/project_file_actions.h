#pragma once

#include "model/file_panel.h"
#include "model/project_choice.h"
#include "model/reveal_service.h"

#include <QString>

#include <functional>
#include <optional>

namespace tapegrove {

// Appends one line to the model's log (the line feed is added there).
using LogLine = std::function<void(const QString& line)>;

// "Trocar modelo do Ableton…", in two steps: the panel asks for a Live Set
// (absent when cancelled, which changes nothing), then installing it as the
// user's template gives the log line that tells how it went. Installing reads
// and inflates the whole file, so the model does it away from the window's
// thread; it touches no model state.
std::optional<QString> askForAbletonTemplate(FilePanel& panel);
QString installAbletonTemplate(const QString& path);

// "Salvar informações do projeto…": asks for a folder and saves the song's
// information folder inside it, then shows it; the outcome goes to the log.
// Nothing happens without a song or when the panel is cancelled.
void exportProjectMetadata(const ProjectChoice* choice, FilePanel& panel, const LogLine& log, RevealService& reveal);

} // namespace tapegrove
