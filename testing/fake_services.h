#pragma once

#include "cdread/cd_reader.h"
#include "model/tapegrove_model.h"
#include "testing/fake_file_panel.h"
#include "testing/fake_mixer_engine.h"
#include "testing/fake_preview_player.h"
#include "testing/fake_reveal_service.h"
#include "testing/fake_waveform_builder.h"

#include <memory>

namespace tapegrove::testkit {

// A CD reader that only remembers the model it was made for.
class FakeCDReader : public CDReader {
public:
    explicit FakeCDReader(TapegroveModel& model) : model(&model) {}
    TapegroveModel* model;
};

// The model with fakes in place of every service, and handles to drive them.
// The model owns the player, the mixer and the reader; the handles stay valid
// as long as the model lives.
struct FakeModel {
    FakeModel();

    FakePreviewPlayer* player = nullptr;
    FakeMixerEngine* mixer = nullptr;
    FakeCDReader* cdReader = nullptr;
    std::shared_ptr<FakeWaveformBuilder> waveforms = std::make_shared<FakeWaveformBuilder>();
    std::shared_ptr<FakeFilePanel> panels = std::make_shared<FakeFilePanel>();
    std::shared_ptr<FakeRevealService> reveal = std::make_shared<FakeRevealService>();
    std::unique_ptr<TapegroveModel> model;

    TapegroveModel* operator->() const { return model.get(); }
    TapegroveModel& operator*() const { return *model; }
};

} // namespace tapegrove::testkit
