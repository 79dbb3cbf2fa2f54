#include "ui/shell_state.h"

#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"

namespace tapegrove {

ShellState shellState(const TapegroveModel& model, const ShellFeatures& features)
{
    ShellState state;
    state.busy = model.busy();
    const auto choice = model.choice();
    state.hasSong = static_cast<bool>(choice);
    state.songSupported = choice && choice->project.supported();
    state.songCount = static_cast<int>(model.choices().size());
    state.recentEmpty = model.recentImages().isEmpty();
    state.mixerPreparing = model.mixer().preparing();
    state.features = features;
    return state;
}

} // namespace tapegrove
