#include "testing/fake_services.h"

namespace tapegrove::testkit {

FakeModel::FakeModel()
{
    ModelServices services;
    auto player = std::make_unique<FakePreviewPlayer>();
    auto engine = std::make_unique<FakeMixerEngine>();
    this->player = player.get();
    mixer = engine.get();
    services.previewPlayer = std::move(player);
    services.mixer = std::move(engine);
    services.cdReader = [this](TapegroveModel& owner) {
        auto reader = std::make_unique<FakeCDReader>(owner);
        cdReader = reader.get();
        return std::unique_ptr<CDReader>(std::move(reader));
    };
    services.waveforms = waveforms;
    services.panels = panels;
    services.reveal = reveal;
    model = std::make_unique<TapegroveModel>(std::move(services));
}

} // namespace tapegrove::testkit
