// Feeds arbitrary MIXER payloads to SceneReader: the input after its first
// byte is the payload, zero-padded to the MIXER size unless the first byte is
// odd; its first 16 bytes also give a MIXER record with hostile offsets.
#include "archive/archive_image.h"
#include "archive/scene_reader.h"
#include "testing/backup_builder.h"
#include "testing/fuzz_input.h"
#include "testing/record_builders.h"

#include <cstdint>

namespace {

void check(const tapegrove::ArchiveImage& image, const tapegrove::MusicProject& song)
{
    const std::vector<tapegrove::MixScene> scenes = tapegrove::SceneReader::read(image, song);
    if (scenes.size() > 9)
        __builtin_trap();
    for (const tapegrove::MixScene& scene : scenes) {
        for (int vtrack : scene.vtracks) {
            if (vtrack < 1 || vtrack > 16)
                __builtin_trap();
        }
    }
    for (int channel : tapegrove::SceneReader::linkedPairs(image, song)) {
        if (channel < 1 || channel > 15 || channel % 2 == 0)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tapegrove;
    using namespace tapegrove::testkit;
    if (size == 0)
        return 0;
    QByteArray mixer(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (!(data[0] & 1) && mixer.size() < SceneReader::mixerSize)
        mixer.append(SceneReader::mixerSize - mixer.size(), '\0');

    const ArchiveImage image(volumeOf(BackupBuilder()
                                          .record("SONG", SongRecord{"FUZZ"}.bytes())
                                          .record("EVENTLST", EventListRecord{}.bytes())
                                          .record("MIXER", mixer)
                                          .bytes()));
    check(image, image.projects()[0]);

    FuzzInput input(data + 1, size - 1);
    MusicProject hostile = image.projects()[0];
    const auto payload = static_cast<std::int64_t>(std::uint64_t{input.u32()} << 32 | input.u32());
    const auto length = static_cast<std::int64_t>(std::uint64_t{input.u32()} << 32 | input.u32());
    hostile.metadata.records = {ArchiveRecord{"MIXER", 0, payload, length}};
    check(image, hostile);
    return 0;
}
