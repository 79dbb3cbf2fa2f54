// Feeds arbitrary bytes to the property-list reader and the waveform cache
// decoder; whatever decodes must encode and decode to itself.
#include "playback/binary_plist.h"
#include "playback/waveform_builder.h"

#include "base/errors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tapegrove;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const PlistValue value = BinaryPlist::decode(bytes);
        if (!(BinaryPlist::decode(BinaryPlist::encode(value)) == value))
            std::abort();
    } catch (const ArchiveError&) {
    }
    if (const std::optional<WaveformBuilder::Waves> waves = WaveformBuilder::decodeCache(bytes)) {
        if (WaveformBuilder::decodeCache(WaveformBuilder::encodeCache(*waves)) != waves)
            std::abort();
    }
    return 0;
}
