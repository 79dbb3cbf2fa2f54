// Decoding speed of the RDAC driver in samples per second, per mode: 64 MiB
// of random groups whose patterns are drawn uniformly (so the per-pattern
// dispatch cannot be predicted), and a stream of one pattern.
#include "takecodec/takecodec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kStreamBytes = 64u << 20;
constexpr std::size_t kBlockBytes = 32768;

struct Coding {
    int mode;
    std::size_t groupBytes;
    std::size_t groupsPerBlock;
    std::size_t sampleBytes;
};

Coding coding(int mode)
{
    switch (mode) {
        case 0:
            return {0, 16, 2048, 2};
        case 1:
            return {1, 12, 2730, 2};
        default:
            return {5, 16, 2048, 3};
    }
}

// Random bytes in every group, then the two pattern nibbles set to a random
// pair of the chosen pattern (a fixed one, or a uniformly drawn one if < 0).
std::vector<std::uint8_t> stream(const Coding& c, int pattern)
{
    std::vector<std::vector<std::uint8_t>> nibblesOf(37);
    for (unsigned i = 0; i < 256; ++i)
        nibblesOf[patterns[i]].push_back(static_cast<std::uint8_t>(i));

    std::mt19937_64 random(0x5EED + c.mode * 37 + pattern);
    std::vector<std::uint8_t> bytes(kStreamBytes);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (std::size_t block = 0; block < kStreamBytes; block += kBlockBytes) {
        for (std::size_t k = 0; k < c.groupsPerBlock; ++k) {
            std::uint8_t* g = bytes.data() + block + k * c.groupBytes;
            const auto& choices = nibblesOf[pattern >= 0 ? pattern : random() % 37];
            const std::uint8_t index = choices[random() % choices.size()];
            g[0] = static_cast<std::uint8_t>((g[0] & 0x0F) | (index & 0xF0));
            g[2] = static_cast<std::uint8_t>((g[2] & 0x0F) | (index << 4));
        }
    }
    return bytes;
}

void decodeStream(benchmark::State& state, int mode, int pattern)
{
    const Coding c = coding(mode);
    const std::vector<std::uint8_t> src = stream(c, pattern);
    const std::size_t samples = kStreamBytes / kBlockBytes * c.groupsPerBlock * 16;
    std::vector<std::uint8_t> dst(samples * c.sampleBytes);
    for (auto _ : state) {
        std::size_t clipped = 0;
        const int32_t result =
            vs_decode_counting(src.data(), src.size(), mode, samples, dst.data(), dst.size(), &clipped);
        if (result != VS_DECODE_OK) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::DoNotOptimize(clipped);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void BM_RandomGroups(benchmark::State& state)
{
    decodeStream(state, static_cast<int>(state.range(0)), -1);
}

// One pattern per mode: a depth-3 row that carries sound in all three.
void BM_SinglePattern(benchmark::State& state)
{
    decodeStream(state, static_cast<int>(state.range(0)), 21);
}

} // namespace

BENCHMARK(BM_RandomGroups)->ArgName("mode")->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SinglePattern)->ArgName("mode")->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
