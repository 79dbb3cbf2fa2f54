#pragma once
// Test-only RDAC encoder: builds groups and whole takes of known audio (a
// sine, a click at a known sample) for a chosen mode and row, so tests can
// decode them with takecodec and know what to expect.
//
//   RdacEncoder encoder(RdacEncoder::kMt1, 30);   // mode 0, pattern 30
//   QByteArray take = encoder.take(samples);        // a TAKE payload, whole 32 KiB blocks
//   // vs_decode_counting(take, ..., 0, samples.size(), ...) gives back
//   // every sample within encoder.step() of the input.
//
// The encoder quantises against its own reconstruction (closed loop), so the
// error does not build up along a take. A sample decodes within step() of its
// input as long as its field can hold the residual; otherwise the field
// saturates at its largest value and the error grows. Which rows fit what:
// - pattern 30 (depth 0) stores every sample on its own: any signal within the
//   16- or 24-bit range fits, with the coarsest step (MT1 256, MT2 1024,
//   MTP 65536) — the row for clicks and full-scale signals;
// - the depth-1 to depth-3 rows predict samples from their neighbours: they
//   fit smooth signals (a sine well below the Nyquist rate) whose amplitude
//   stays within roughly 2^(w8 - 1) x step, with small steps.
// A take starts from silence (the first group's prev is 0), so a predicted
// signal should start near 0. Inputs must lie within the mode's output range.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <span>

namespace tapegrove::testkit {

class RdacEncoder {
public:
    // Recording modes as the decode driver numbers them.
    static constexpr int kMt1 = 0;
    static constexpr int kMt2 = 1;
    static constexpr int kMtp = 5;

    // `pattern` (0-36) must carry sound in `mode` (MT1's rows 0, 1, 12-14 and
    // 32-36 and MT2's rows 12 and 32-36 do not); throws std::invalid_argument
    // otherwise.
    RdacEncoder(int mode, int pattern);

    int mode() const { return m_mode; }
    int pattern() const { return m_pattern; }
    // 16 (MT1, MTP) or 12 (MT2).
    int groupBytes() const;
    // The row's step: the largest error of a sample whose field holds its residual.
    std::int32_t step() const;

    // One group (the first groupBytes() bytes are used) that decodes, after a
    // group that ended on `prev`, to `samples`. `decodedLast` receives the
    // group's last decoded value, the next group's prev.
    std::array<std::uint8_t, 16> group(std::int32_t prev, std::span<const std::int32_t, 16> samples,
                                       std::int32_t* decodedLast = nullptr) const;

    // A take's payload: `samples` in groups of 16 from the take's start, the
    // last group filled up with its last sample, then silence to whole
    // 32768-byte blocks (MT2's 8 unread bytes at each block's end are zero).
    // Its capacity is at least samples.size().
    QByteArray take(std::span<const std::int32_t> samples) const;

private:
    int m_mode;
    int m_pattern;
};

} // namespace tapegrove::testkit
