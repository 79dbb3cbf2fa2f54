// Renders fuzzed event lists over a small song two ways, whole (renderMono)
// and laid out then written a chunk at a time (as the exports do), and stops
// on any difference in the bytes or the clamp count. The input picks the
// mode, the window, the chunk size and up to 24 events: start, length and
// offset in the take (negative ones included), and which take (one is
// missing); take 1 has unreadable sectors.
#include "render/audio_exporter.h"
#include "render/layout_writer.h"
#include "render/track_layout.h"
#include "testing/fuzz_input.h"
#include "testing/synthetic_song.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using namespace tapegrove;
using namespace tapegrove::testkit;

const SyntheticSong& songIn(int mode)
{
    static std::array<std::unique_ptr<SyntheticSong>, 3> songs;
    const int index = mode == 0 ? 0 : mode == 1 ? 1 : 2;
    if (!songs[static_cast<std::size_t>(index)]) {
        SongBuilder builder(static_cast<std::uint8_t>(mode));
        builder.take(1, randomTakePayload(2, 41)).take(2, randomTakePayload(1, 42));
        builder.badSectors({builder.payloadOffset(1) / 2048 + 5, builder.payloadOffset(1) / 2048 + 19});
        songs[static_cast<std::size_t>(index)] = std::make_unique<SyntheticSong>(builder.build());
    }
    return *songs[static_cast<std::size_t>(index)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const int mode = std::array{0, 1, 5}[in.byte() % 3];
    const SyntheticSong& song = songIn(mode);
    const std::int64_t origin = in.u16();
    const std::int64_t frames = in.u16();
    const std::int64_t chunk = in.byte() * 16 + in.byte() % 16 + 1;

    std::vector<AudioEvent> events;
    for (int n = in.byte() % 25; n > 0 && !in.empty(); --n) {
        const std::int64_t start = in.u16();
        const std::int64_t length = in.u16();
        const std::int64_t offset = static_cast<std::int16_t>(in.u16()) * 4;
        events.push_back(takeEvent(start, start + length, offset, std::array{1, 2, 9}[in.byte() % 3]));
    }
    const AudioTrack track = trackWith(events);
    const AudioTrack other = trackWith({takeEvent(origin, origin + frames / 2, 0, 2)}, 2);

    const RenderedTrack whole = AudioExporter::renderMono(*song.image, song.project, track, origin, frames);
    TrackLayout layout(*song.image, song.project, track, origin, frames);
    QByteArray written;
    LayoutWriter::writeMono(
        layout, [&](QByteArrayView bytes) { written += bytes; }, nullptr, chunk);
    if (written != whole.pcm().toByteArray() || layout.clamped() != whole.clamped)
        __builtin_trap();

    // As the left channel of a pair beside a plain right one.
    const RenderedTrack right = AudioExporter::renderMono(*song.image, song.project, other, origin, frames);
    TrackLayout rightLayout(*song.image, song.project, other, origin, frames);
    QByteArray pair;
    LayoutWriter::writePair(
        layout, rightLayout, [&](QByteArrayView bytes) { pair += bytes; }, nullptr, chunk);
    const int width = mode == 5 ? 3 : 2;
    if (pair.size() != 2 * written.size())
        __builtin_trap();
    const char* left = written.constData();
    const char* plain = right.data();
    for (std::int64_t i = 0; i < frames; ++i) {
        if (std::memcmp(pair.constData() + 2 * i * width, left + i * width, width) != 0
            || std::memcmp(pair.constData() + (2 * i + 1) * width, plain + i * width, width) != 0)
            __builtin_trap();
    }
    return 0;
}
