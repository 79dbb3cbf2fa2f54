// Feeds hostile templates to the Live Set reader and writer. Input: a control
// byte, then bytes. Control bit 0 set: the bytes are a template file (gzip
// expected) and what it decompresses to is rewritten. Clear: the bytes are
// spliced as text into the built-in template at a position the next two bytes
// choose, so the anchors and rewrites meet broken surroundings.
#include "exporters/ableton_exporter.h"

#include "base/errors.h"

#include <cstdint>

namespace {

void rewrite(const QString& text)
{
    using tapegrove::AlsTrack;
    const std::vector<AlsTrack> tracks = {
        {QStringLiteral("A$1\\&"),
         3,
         true,
         QStringLiteral("/nonexistent/a.wav"),
         48000,
         96000,
         {{0, 10}, {5, 96000}},
         -7},
        {QString(), -1, false, QString(), 0, 0, {}, 0},
    };
    try {
        tapegrove::AbletonExporter::buildSet(text, tracks, 97.3, 7, 8);
    } catch (const tapegrove::ArchiveError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    if (data[0] & 1) {
        try {
            rewrite(tapegrove::AbletonExporter::gunzipBytes(bytes));
        } catch (const tapegrove::ArchiveError&) {
        }
        return 0;
    }
    static const QString base = [] {
        const auto path = tapegrove::AbletonExporter::bundledTemplate();
        return path ? tapegrove::AbletonExporter::gunzip(*path) : QString();
    }();
    const qsizetype at = base.isEmpty() ? 0 : ((data[1] << 8) | data[2]) * 37 % base.size();
    rewrite(base.left(at) + QString::fromUtf8(bytes) + base.mid(at));
    return 0;
}
