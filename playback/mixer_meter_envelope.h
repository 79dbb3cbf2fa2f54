#pragma once

namespace tapegrove {

// What one level meter shows: a level that rises almost at once and falls at
// a fixed rate, a held peak that stays a second and then falls more slowly,
// and a clip lamp lit for a second after a full-scale peak. A plain value;
// `update` is the whole rule.
struct MixerMeterEnvelope {
    static constexpr double kMinStep = 0.001;   // s
    static constexpr double kMaxStep = 0.2;     // s
    static constexpr double kAttack = 0.005;    // time constant, s
    static constexpr double kReleaseDB = 26.0;  // dB per second
    static constexpr float kFloor = 1e-4f;      // -80 dB shows as nothing
    static constexpr double kHold = 1.0;        // s
    static constexpr double kHeldFallDB = 14.0; // dB per second after the hold
    static constexpr float kClipLevel = 1.0f;   // full scale
    static constexpr double kClipTime = 1.0;    // s

    float level = 0.0f;    // linear amplitude
    float held = 0.0f;     // linear amplitude
    double holdTime = 0.0; // seconds the held peak still stays
    double clipTime = 0.0; // seconds the clip lamp still stays lit

    bool clipped() const { return clipTime > 0.0; }

    // `peak`: the largest magnitude since the previous update (infinities,
    // NaN and negatives count as silence); `elapsed`: seconds since then,
    // taken as 1 ms to 0.2 s.
    void update(float peak, double elapsed);

    friend bool operator==(const MixerMeterEnvelope&, const MixerMeterEnvelope&) = default;
};

} // namespace tapegrove
