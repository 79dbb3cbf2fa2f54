/*
 * takecodec: decodes the RDAC-coded takes of Roland VS-1680 backups into
 * linear PCM, and keeps lock-free peak meters for a real-time mixer.
 *
 * Plain C interface. Every function is re-entrant and thread-safe, never
 * aborts and never allocates, except vs_meters_create. The library keeps no
 * state between calls apart from the meter banks.
 *
 * RDAC take stream: a run of 32768-byte blocks, each holding n groups of
 * `size` bytes; every group decodes to 16 mono samples.
 *
 *   mode  coding  group size  groups per block  output range          bytes per sample
 *   0     MT1     16          2048              -32768 ... 32767      2
 *   1     MT2     12          2730              -32768 ... 32767      2
 *   5     MTP     16          2048              -8388608 ... 8388607  3
 *
 * Group k starts at byte (k / n) * 32768 + (k % n) * size; the last 8 bytes
 * of every MT2 block are never read.
 */
#ifndef TAKECODEC_TAKECODEC_H
#define TAKECODEC_TAKECODEC_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TAKECODEC_API __attribute__((visibility("default")))
#else
#define TAKECODEC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of vs_decode_counting and vs_decode. */
enum {
    VS_DECODE_OK = 0,           /* every requested sample was written */
    VS_DECODE_BAD_MODE = 1,     /* mode is not 0, 1 or 5; nothing read or written */
    VS_DECODE_BAD_SIZES = 2,    /* samples too large, or dstLen != samples * bytes per sample;
                                   nothing read or written */
    VS_DECODE_SHORT_SOURCE = 3, /* a needed group does not lie wholly within src; the samples
                                   of every earlier group are written */
    VS_DECODE_CLAMPED = 4       /* vs_decode only: done, and at least one sample was clamped */
};

/*
 * Decodes the first `samples` samples of one take stream, from its first
 * group on, into `dst` as little-endian two's-complement integers of 2 bytes
 * (modes 0, 1) or 3 bytes (mode 5), one after another.
 *
 * src, srcLen: the take's bytes, owned by the caller and only read. src may be
 *   null when samples is 0.
 * dst, dstLen: owned by the caller, who allocates exactly samples * bytes per
 *   sample; nothing outside it is written.
 * clipped: may be null; otherwise set to 0 first, then to the number of
 *   written samples that were clamped to the mode's range, on failure too.
 *
 * Returns VS_DECODE_OK, VS_DECODE_BAD_MODE, VS_DECODE_BAD_SIZES or
 * VS_DECODE_SHORT_SOURCE. Samples beyond `samples` in a last partial group
 * are neither written nor counted.
 */
TAKECODEC_API int32_t vs_decode_counting(const uint8_t* src, size_t srcLen, int32_t mode, size_t samples, uint8_t* dst,
                                         size_t dstLen, size_t* clipped);

/* vs_decode_counting with a private counter: a successful decode that clamped
 * any sample returns VS_DECODE_CLAMPED instead of VS_DECODE_OK. */
TAKECODEC_API int32_t vs_decode(const uint8_t* src, size_t srcLen, int32_t mode, size_t samples, uint8_t* dst,
                                size_t dstLen);

/*
 * RDAC group decoders. Each reads exactly one group (16 bytes for MT1 and MTP,
 * 12 for MT2) and writes all 16 values of `out`; `prev` is the last value the
 * previous group decoded to (0 before a take's first group). Any bytes and any
 * prev give some result. Values may lie outside the mode's range: the driver
 * clamps what it writes. `group` and `out` must not overlap.
 */
TAKECODEC_API void decodeMT1(int32_t prev, const uint8_t* group, int32_t* out);
TAKECODEC_API void decodeMT2(int32_t prev, const uint8_t* group, int32_t* out);
TAKECODEC_API void decodeMTP(int32_t prev, const uint8_t* group, int32_t* out);

/* Linear PCM blocks, widened to 32-bit values at their native scale. */
TAKECODEC_API void decodeM16(const uint8_t* in, int32_t* out); /* 32 bytes: 16 big-endian 16-bit samples */
TAKECODEC_API void decodeM24(const uint8_t* in, int32_t* out); /* 48 bytes: 16 big-endian 24-bit samples */
TAKECODEC_API void decodeCDR(const uint8_t* in, int32_t* out); /* 64 bytes: 16 little-endian 16-bit stereo
                                                                   frames, left then right: 32 values */

/* Pattern number (0-36) of an RDAC group, indexed by
 * (byte 0 & 0xF0) | (byte 2 >> 4). */
TAKECODEC_API extern const uint32_t patterns[256];

/*
 * Peak meter bank: 19 slots, each holding the largest peak raised since it was
 * last taken. Slots 0-15 are the channel strips, 16 the master, 17 and 18 the
 * master's left and right channels. Raise and take are lock-free and may be
 * called from any number of threads at once, real-time threads included.
 */
typedef struct vs_meter_bank vs_meter_bank;

/* A new bank with every slot at 0.0, or null when memory runs out. */
TAKECODEC_API vs_meter_bank* vs_meters_create(void);
/* Frees the bank; null does nothing. No call may use the bank afterwards. */
TAKECODEC_API void vs_meters_destroy(vs_meter_bank* bank);
/* Raises `slot` to `peak` if larger. Ignored for a null bank, a slot outside
 * 0-18, and a peak that is negative, -0.0 or NaN. */
TAKECODEC_API void vs_meters_peak(vs_meter_bank* bank, int32_t slot, float peak);
/* Returns the slot's peak and resets it to 0.0 in one atomic step; 0.0 for a
 * null bank or a slot outside 0-18. */
TAKECODEC_API float vs_meters_take(vs_meter_bank* bank, int32_t slot);

#ifdef __cplusplus
}
#endif

#endif /* TAKECODEC_TAKECODEC_H */
