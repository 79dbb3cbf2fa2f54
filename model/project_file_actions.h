#pragma once

#include "model/file_panel.h"
#include "model/project_choice.h"
#include "model/reveal_service.h"

#include <QString>

#include <functional>

namespace tapegrove {

// Appends one line to the model's log (the line feed is added there).
using LogLine = std::function<void(const QString& line)>;

// "Trocar modelo do Ableton…": asks for a Live Set and makes it the user's
// template; the outcome goes to the log. Cancelling changes nothing.
void chooseAbletonTemplate(FilePanel& panel, const LogLine& log);

// "Salvar informações do projeto…": asks for a folder and saves the song's
// information folder inside it, then shows it; the outcome goes to the log.
// Nothing happens without a song or when the panel is cancelled.
void exportProjectMetadata(const ProjectChoice* choice, FilePanel& panel, const LogLine& log, RevealService& reveal);

} // namespace tapegrove
