// Feeds arbitrary event lists to parseEvents. A valid list is at least 4626
// bytes, longer than libFuzzer's first inputs, so the input after its first
// byte follows the magic and is zero-padded to a length that byte chooses
// (zeros are empty lists). A first byte of 255 passes the rest unchanged.
#include "archive/archive_image.h"
#include "base/errors.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QByteArray payload;
    if (data[0] == 255) {
        payload = body;
    } else {
        payload = "TAKE EVENT LIST " + body;
        const qsizetype length = 4626 + 64 * qsizetype{data[0]};
        if (payload.size() < length)
            payload.append(length - payload.size(), '\0');
    }
    try {
        for (const tapegrove::AudioTrack& track : tapegrove::ArchiveImage::parseEvents(payload)) {
            if (track.events.empty() || track.track < 1 || track.track > 16 || track.vtrack < 1 || track.vtrack > 16)
                __builtin_trap();
            for (const tapegrove::AudioEvent& event : track.events) {
                if (event.start >= event.end)
                    __builtin_trap();
            }
        }
    } catch (const tapegrove::ArchiveError&) {
    }
    return 0;
}
