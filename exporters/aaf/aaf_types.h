#pragma once

// What every layer of the AAF writer shares: the track record, the
// identifier and text encodings, and the writer's error.

#include "base/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <functional>

namespace tapegrove {

// A cancel request, polled by the writer; true means stop.
using AAFCancelCheck = std::function<bool()>;

// One exported WAV placed on the timeline.
struct AAFTrack {
    QString name;            // becomes the mob and slot names
    QUrl source;             // absolute file URL of a PCM WAV
    std::int64_t channels{}; // 1 or 2; must equal the WAV's channel count
    std::int64_t frames{};   // frames the composition plays, from the start of the WAV
    std::int64_t offset{};   // timeline position of the first frame, at the export's rate
};

// The AAF writer's error. It is an ArchiveError (callers show its message as
// is) that also tells which case it is.
class AAFError : public ArchiveError {
public:
    enum class Kind { invalidTrack, invalidWave, invalidSession, propertyTooLarge, tooLarge, invalidSchema };

    static AAFError invalidTrack(const QString& name);
    static AAFError invalidWave(const QUrl& url);
    static AAFError invalidWave(const QString& path);
    static AAFError invalidSession();
    static AAFError propertyTooLarge();
    static AAFError tooLarge();
    static AAFError invalidSchema();

    Kind kind() const { return m_kind; }

private:
    AAFError(Kind kind, QString message) : ArchiveError(std::move(message)), m_kind(kind) {}
    Kind m_kind;
};

// A UUID's text (8-4-4-4-12 hex digits, either case) as the 16 bytes AAF
// stores: the first three groups byte-reversed, the last eight bytes as they
// are. A text that is not a UUID gives 16 zero bytes (no caller passes one).
QByteArray aafAUID(QStringView text);

// The same layout for a UUID value.
QByteArray aafAUID(const QUuid& uuid);

// A text as AAF stores it: NFC, UTF-16LE code units, a 0x0000 terminator.
QByteArray aafString(const QString& text);

// Little-endian appenders and a reader shared by the writers.
void appendU16(QByteArray& out, std::uint16_t value);
void appendU32(QByteArray& out, std::uint32_t value);
void appendU64(QByteArray& out, std::uint64_t value);
// Reads an unsigned little-endian integer of `width` bytes (2 or 4) at
// `offset`; the caller makes sure the bytes are there.
std::uint32_t aafRead(QByteArrayView bytes, qsizetype offset, int width);

} // namespace tapegrove
