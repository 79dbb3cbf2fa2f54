/* The public header is plain C: this file is compiled as C99 and calls every
 * export once, so a C host can use the library as it is. */
#include "takecodec/takecodec.h"

int takecodecHeaderCheck(void)
{
    uint8_t group[64] = {0};
    int32_t out[32];
    uint8_t dst[2];
    size_t clipped = 1;
    vs_meter_bank* bank = vs_meters_create();
    float peak;
    int ok = 1;

    decodeMT1(0, group, out);
    decodeMT2(0, group, out);
    decodeMTP(0, group, out);
    decodeM16(group, out);
    decodeM24(group, out);
    decodeCDR(group, out);
    ok &= vs_decode_counting(group, 16, 0, 1, dst, sizeof dst, &clipped) == VS_DECODE_OK;
    ok &= vs_decode(group, 16, 7, 1, dst, sizeof dst) == VS_DECODE_BAD_MODE;
    ok &= patterns[0xFF] == 36;
    vs_meters_peak(bank, 0, 0.5f);
    peak = vs_meters_take(bank, 0);
    vs_meters_destroy(bank);
    return ok && peak == 0.5f && clipped == 0;
}
