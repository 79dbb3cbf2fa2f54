// Peak meters shared between real-time audio threads and a reader, without
// locks: each slot is a float kept as its 32-bit pattern in an atomic word.
#include "takecodec/takecodec.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <new>

struct vs_meter_bank {
    static constexpr int kSlots = 19;
    std::atomic<std::uint32_t> slots[kSlots];
};

namespace {

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(vs_meter_bank) == 76);

// +infinity. Below it lie exactly +0.0 and the positive floats, whose bit
// patterns order like their values. Above it lie the NaNs and every negative
// value, -0.0 included: a stored -0.0 (0x80000000) would outrank every later
// peak until the next take, so it is refused with the rest.
constexpr std::uint32_t kInfinityBits = 0x7F800000;

std::atomic<std::uint32_t>* slotOf(vs_meter_bank* bank, int32_t slot)
{
    if (!bank || slot < 0 || slot >= vs_meter_bank::kSlots)
        return nullptr;
    return &bank->slots[slot];
}

} // namespace

extern "C" {

vs_meter_bank* vs_meters_create(void)
{
    void* memory = std::calloc(1, sizeof(vs_meter_bank));
    return memory ? ::new (memory) vs_meter_bank{} : nullptr;
}

void vs_meters_destroy(vs_meter_bank* bank)
{
    if (!bank)
        return;
    bank->~vs_meter_bank();
    std::free(bank);
}

void vs_meters_peak(vs_meter_bank* bank, int32_t slot, float peak)
{
    std::atomic<std::uint32_t>* word = slotOf(bank, slot);
    const auto raised = std::bit_cast<std::uint32_t>(peak);
    if (!word || raised > kInfinityBits)
        return;
    std::uint32_t held = word->load();
    // A failed exchange reloads `held`; stop once the slot holds at least `peak`.
    while (held < raised && !word->compare_exchange_weak(held, raised)) {
    }
}

float vs_meters_take(vs_meter_bank* bank, int32_t slot)
{
    std::atomic<std::uint32_t>* word = slotOf(bank, slot);
    return word ? std::bit_cast<float>(word->exchange(0)) : 0.0f;
}

} // extern "C"
