#include "playback/mixer_fader_scale.h"

#include "playback/mixer_state.h"
#include "playback/pan_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tapegrove {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(MixerFaderScale, PositionOfLevels)
{
    const struct {
        std::optional<float> decibels;
        double position;
    } rows[] = {
        {std::nullopt, 0.0}, {-200.0f, 0.015}, {-96.0f, 0.015},
        {kNaN, 0.015},       {-kInf, 0.015},   {-72.0f, 0.058333333333333334},
        {-60.0f, 0.08},      {-30.0f, 0.325},  {-3.0f, 0.815},
        {0.0f, 0.9},         {3.0f, 0.95},     {6.0f, 1.0},
        {10.0f, 1.0},        {kInf, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.decibels ? *row.decibels : 999.0f);
        EXPECT_NEAR(MixerFaderScale::position(row.decibels), row.position, 1e-12);
    }
}

TEST(MixerFaderScale, LevelOfPositions)
{
    const struct {
        double position;
        std::optional<float> decibels;
    } rows[] = {
        {0.0, std::nullopt},
        {-0.5, std::nullopt},
        {0.0074, std::nullopt},
        {std::nan(""), std::nullopt},
        {0.0075, -96.0f},
        {0.015, -96.0f},
        {0.05, -76.615386f},
        {0.325, -30.0f},
        {0.9, 0.0f},
        {1.0, 6.0f},
        {1.7, 6.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        const std::optional<float> level = MixerFaderScale::decibels(row.position);
        ASSERT_EQ(level.has_value(), row.decibels.has_value());
        if (level) {
            EXPECT_NEAR(*level, *row.decibels, 1e-4);
        }
    }
}

TEST(MixerFaderScale, PositionAndLevelAreInverse)
{
    for (int tenths = -960; tenths <= 60; ++tenths) {
        const float level = static_cast<float>(tenths) / 10.0f;
        const std::optional<float> back = MixerFaderScale::decibels(MixerFaderScale::position(level));
        ASSERT_TRUE(back) << level;
        EXPECT_NEAR(*back, level, 2e-5f) << level;
    }
}

TEST(MixerFaderScale, Text)
{
    const struct {
        std::optional<float> decibels;
        const char* text;
    } rows[] = {
        {std::nullopt, "\u2212\u221E"},
        {3.0f, "+3.0"},
        {0.0f, "0.0"},
        {-12.5f, "-12.5"},
        {-96.0f, "-96.0"},
        {6.0f, "+6.0"},
        {0.04f, "+0.0"},
        {-0.04f, "-0.0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MixerFaderScale::text(row.decibels), QString::fromUtf8(row.text));
}

TEST(MixerChannel, GainFollowsTheFaderLaw)
{
    const struct {
        std::optional<float> decibels;
        float gain;
    } rows[] = {
        {std::nullopt, 0.0f},      {0.0f, 1.0f},
        {-6.0f, 0.501187f},        {-20.0f, 0.1f},
        {6.0f, 1.9952624f},        {9.0f, 1.9952624f},
        {kInf, 1.9952624f},        {-96.0f, 1.5848925e-05f},
        {-120.0f, 1.5848925e-05f}, {-kInf, 1.5848925e-05f},
        {kNaN, 1.5848925e-05f},
    };
    for (const auto& row : rows) {
        MixerChannel channel;
        channel.decibels = row.decibels;
        SCOPED_TRACE(row.decibels ? *row.decibels : 999.0f);
        EXPECT_NEAR(channel.gain(), row.gain, row.gain * 1e-6f);
    }
}

TEST(PanLaw, EqualPowerWithHardEnds)
{
    const float centre = std::sqrt(0.5f); // -3 dB
    const struct {
        float pan;
        float left;
        float right;
    } rows[] = {
        {-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, centre, centre},          {kNaN, centre, centre},
        {-2.0f, 1.0f, 0.0f}, {5.0f, 0.0f, 1.0f}, {-0.5f, 0.9238795f, 0.3826834f}, {0.5f, 0.3826834f, 0.9238795f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pan);
        const PanLaw::Gains g = PanLaw::gains(row.pan);
        EXPECT_NEAR(g.left, row.left, 1e-6f);
        EXPECT_NEAR(g.right, row.right, 1e-6f);
    }
    // The power stays constant along the whole travel.
    for (int step = -100; step <= 100; ++step) {
        const PanLaw::Gains g = PanLaw::gains(static_cast<float>(step) / 100.0f);
        EXPECT_NEAR(g.left * g.left + g.right * g.right, 1.0f, 1e-6f);
    }
    EXPECT_NEAR(20.0f * std::log10(PanLaw::gains(0.0f).left), -3.0103f, 1e-3f);
}

} // namespace
} // namespace tapegrove
