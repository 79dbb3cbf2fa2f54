#pragma once

#include "model/export_runs.h"
#include "model/job_status.h"
#include "model/mixer_wiring.h"
#include "model/model_part.h"
#include "model/selected_song.h"
#include "model/sessions.h"
#include "model/song_library.h"
#include "model/waveforms_and_previews.h"

namespace tapegrove::testkit {

// Reaches the model's parts, so that a test can set up state that only the
// model changes (a busy run, a listed song, a computed waveform).
class ModelInternals : public ModelPart {
public:
    explicit ModelInternals(TapegroveModel& model) : ModelPart(model) {}

    using ModelPart::exportRuns;
    using ModelPart::jobStatus;
    using ModelPart::library;
    using ModelPart::migrations;
    using ModelPart::mixerWiring;
    using ModelPart::previews;
    using ModelPart::selectedSong;
    using ModelPart::sessions;
};

inline ModelInternals internals(TapegroveModel& model)
{
    return ModelInternals(model);
}

} // namespace tapegrove::testkit
