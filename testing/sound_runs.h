#pragma once

#include "testing/pulse_server.h"

namespace tapegrove::testkit {

// The runs of a test that plays through the private sound server and compares
// what it recorded. On a loaded machine a run can be spoiled without any
// fault of ours: a dropout (our callback ran dry) or a gap on the server's
// side (the recording is shifted). Such a run is tried again, up to `runs`
// times; a shifted recording in the last run is compared anyway, so a real
// difference still fails, and when every run had a dropout the caller skips.
//
//   for (testkit::SoundRuns runs; runs.next();) {
//       ... play and record ...
//       if (underruns > 0) {
//           if (runs.again())
//               continue;
//           GTEST_SKIP() << testkit::SoundRuns::kTooLoaded;
//       }
//       const auto aligned = PulseServer::align(recorded, expected, maxLoss);
//       if (runs.againUnlessMatched(aligned))
//           continue;
//       ... expectations ...
//       break;
//   }
class SoundRuns {
public:
    static constexpr const char* kTooLoaded = "every run had dropouts: the machine is too loaded to compare";

    explicit SoundRuns(int runs = 5) : m_runs(runs) {}

    // Starts the next run; false once every run was used.
    bool next() { return m_run++ < m_runs; }
    bool last() const { return m_run >= m_runs; }
    // The run was spoiled: true when another run is left.
    bool again() const { return !last(); }
    // The recording was not found or differs: true when another run is left
    // (the last run's comparison decides).
    bool againUnlessMatched(const PulseServer::Alignment& aligned) const
    {
        return (!aligned.found || aligned.mismatchedSamples > 0) && again();
    }

private:
    int m_runs;
    int m_run = 0;
};

} // namespace tapegrove::testkit
