#pragma once

#include <QString>

#include <cstdint>

namespace tapegrove {

// A song's recording mode as the recorder stores it (0 MT1, 1 MT2, 5 MTP;
// other codes are modes the decoders do not handle) with the geometry of its
// RDAC takes: every 32 KiB block holds a fixed number of groups of 16
// samples. MT2 packs 2730 groups of 12 bytes; MT1, MTP and the unsupported
// codes 2048 groups of 16 bytes (so the checks of an unsupported song still
// see a capacity). MTP decodes to 24-bit samples, the others to 16-bit.
class RecordingMode {
public:
    static constexpr std::int64_t kBlockBytes = 32768;
    static constexpr std::int64_t kSamplesPerGroup = 16;

    constexpr explicit RecordingMode(int code) : m_code(code) {}

    constexpr int code() const { return m_code; }
    constexpr bool supported() const { return m_code == 0 || m_code == 1 || m_code == 5; }
    // "MT1", "MT2", "MTP", or "Não suportado (<code>)".
    QString name() const;

    constexpr std::int64_t groupsPerBlock() const { return m_code == 1 ? 2730 : 2048; }
    constexpr std::int64_t groupBytes() const { return m_code == 1 ? 12 : 16; }
    constexpr int bytesPerSample() const { return m_code == 5 ? 3 : 2; }
    // Decoded samples divided by this lie in −1 … +1.
    constexpr float fullScale() const { return m_code == 5 ? 8388608.0f : 32768.0f; }
    // Samples a take of `bytes` bytes holds: whole blocks only.
    constexpr std::int64_t capacity(std::int64_t bytes) const
    {
        return bytes / kBlockBytes * groupsPerBlock() * kSamplesPerGroup;
    }

    friend constexpr bool operator==(RecordingMode, RecordingMode) = default;

private:
    int m_code;
};

} // namespace tapegrove
