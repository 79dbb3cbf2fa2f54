#include "takecodec/takecodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct BankDeleter {
    void operator()(vs_meter_bank* bank) const { vs_meters_destroy(bank); }
};
using Bank = std::unique_ptr<vs_meter_bank, BankDeleter>;

Bank newBank()
{
    Bank bank(vs_meters_create());
    EXPECT_NE(bank, nullptr);
    return bank;
}

TEST(MeterBank, RaiseKeepsTheMaximumUntilTaken)
{
    Bank bank = newBank();
    for (int slot = 0; slot < 19; ++slot)
        EXPECT_EQ(vs_meters_take(bank.get(), slot), 0.0f) << slot;

    vs_meters_peak(bank.get(), 3, 0.5f);
    vs_meters_peak(bank.get(), 3, 0.25f);
    EXPECT_EQ(vs_meters_take(bank.get(), 3), 0.5f);
    EXPECT_EQ(vs_meters_take(bank.get(), 3), 0.0f);

    const float infinity = std::numeric_limits<float>::infinity();
    vs_meters_peak(bank.get(), 18, infinity);
    vs_meters_peak(bank.get(), 18, 1.0f);
    EXPECT_EQ(vs_meters_take(bank.get(), 18), infinity);

    // Slots are independent.
    vs_meters_peak(bank.get(), 0, 0.1f);
    vs_meters_peak(bank.get(), 16, 0.9f);
    EXPECT_EQ(vs_meters_take(bank.get(), 0), 0.1f);
    EXPECT_EQ(vs_meters_take(bank.get(), 16), 0.9f);
}

// Negative peaks and NaNs are refused. So is -0.0: as a bit pattern it would
// outrank every later peak of its slot until the next take.
TEST(MeterBank, UnusablePeaksChangeNothing)
{
    Bank bank = newBank();
    const float refused[] = {-1.0f,
                             -0.0f,
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::denorm_min()};
    for (const float peak : refused) {
        vs_meters_peak(bank.get(), 5, peak);
        vs_meters_peak(bank.get(), 5, 0.25f);
        const float taken = vs_meters_take(bank.get(), 5);
        EXPECT_EQ(taken, 0.25f) << peak;
        EXPECT_FALSE(std::signbit(taken)) << peak;

        vs_meters_peak(bank.get(), 5, peak);
        const float empty = vs_meters_take(bank.get(), 5);
        EXPECT_EQ(empty, 0.0f);
        EXPECT_FALSE(std::signbit(empty)) << peak;
    }
    vs_meters_peak(bank.get(), 5, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(vs_meters_take(bank.get(), 5), std::numeric_limits<float>::denorm_min());
}

TEST(MeterBank, BadSlotsAndHandlesAreIgnored)
{
    Bank bank = newBank();
    for (const int slot : {-1, 19, 1000, INT32_MIN}) {
        vs_meters_peak(bank.get(), slot, 0.5f);
        EXPECT_EQ(vs_meters_take(bank.get(), slot), 0.0f);
    }
    for (int slot = 0; slot < 19; ++slot)
        EXPECT_EQ(vs_meters_take(bank.get(), slot), 0.0f);
    vs_meters_peak(nullptr, 0, 0.5f);
    EXPECT_EQ(vs_meters_take(nullptr, 0), 0.0f);
    vs_meters_destroy(nullptr);
}

// Raisers on several threads and a drainer taking all the while: every
// slot's largest peak turns up in exactly one take, none is lost.
TEST(MeterBank, ConcurrentRaisesLoseNoMaximum)
{
    Bank bank = newBank();
    constexpr int kRaisers = 4;
    constexpr int kRounds = 20000;
    std::atomic<int> running{kRaisers};
    std::vector<float> seen(19, 0.0f);

    std::thread drainer([&] {
        auto drain = [&] {
            for (int slot = 0; slot < 19; ++slot)
                seen[slot] = std::max(seen[slot], vs_meters_take(bank.get(), slot));
        };
        while (running.load() > 0)
            drain();
        drain();
    });
    std::vector<std::thread> raisers;
    for (int t = 0; t < kRaisers; ++t) {
        raisers.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const int slot = (i + t) % 19;
                // Each slot's maximum is raised once, by one thread, amid smaller peaks.
                const bool top = i / 19 == kRounds / 19 / 2 && t == slot % kRaisers;
                vs_meters_peak(bank.get(), slot,
                               top ? 2.0f + static_cast<float>(slot) : 1e-3f * static_cast<float>(i % 1000));
            }
            running.fetch_sub(1);
        });
    }
    for (auto& r : raisers)
        r.join();
    drainer.join();
    for (int slot = 0; slot < 19; ++slot)
        EXPECT_EQ(seen[slot], 2.0f + static_cast<float>(slot)) << slot;
}

// Two raisers on one slot with no drainer: the larger survives.
TEST(MeterBank, ConcurrentRaisesKeepTheLarger)
{
    for (int round = 0; round < 200; ++round) {
        Bank bank = newBank();
        std::thread a([&] { vs_meters_peak(bank.get(), 7, 0.3f); });
        std::thread b([&] { vs_meters_peak(bank.get(), 7, 0.7f); });
        a.join();
        b.join();
        ASSERT_EQ(vs_meters_take(bank.get(), 7), 0.7f);
    }
}

} // namespace
