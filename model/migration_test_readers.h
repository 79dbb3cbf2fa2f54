#pragma once

#include "model/migration_planning.h"

#include <QString>
#include <QStringList>

// What the migration tests share: the independent readers of each target's
// project file and of what comes with it.
namespace tapegrove::testkit {

// The lines of a report that ends with a line feed.
QStringList reportLines(const QString& text);
// The WAVs below `root`, relative to it and sorted.
QStringList wavsBelow(const QString& root);

// Reads `file` back with the format's own reader (gzip and xmllint, unzip and
// xmllint, xmllint, olefile); at least `tracks` tracks where the reader can
// count them (gtest failures otherwise).
void checkProjectFile(MigrationFormat format, const QString& file, int tracks);
// The information file holds `records` records (jq) and every WAV below
// `root` opens in sox.
void checkInfoAndWavs(const QString& root, const QString& infoFolder, int records);
// The number of tempo events in the first MIDI file in `root` (mido), -1
// when there is none or it does not read.
int tempoEventsInMidi(const QString& root);

} // namespace tapegrove::testkit
