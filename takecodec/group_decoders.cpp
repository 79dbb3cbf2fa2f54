// The exported group decoders: thin wrappers, so the driver's own calls never
// go through these interposable symbols.
#include "takecodec/group_decoder.h"
#include "takecodec/takecodec.h"

using namespace tapegrove::takecodec;

extern "C" {

void decodeMT1(int32_t prev, const uint8_t* group, int32_t* out)
{
    decodeGroup<Mt1Coding>(prev, group, out);
}

void decodeMT2(int32_t prev, const uint8_t* group, int32_t* out)
{
    decodeGroup<Mt2Coding>(prev, group, out);
}

void decodeMTP(int32_t prev, const uint8_t* group, int32_t* out)
{
    decodeGroup<MtpCoding>(prev, group, out);
}

} // extern "C"
