#pragma once

#include "base/assign_changed.h"
#include "model/tapegrove_model.h"

#include <utility>

namespace tapegrove {

// The base of the model's parts. Each part owns one concern and the fields
// only it changes; it publishes them through the model's change signals and
// reaches the other parts and the services through this narrow interface,
// which views never see.
//
// A new part (the export runs, the migrations) follows the same steps:
// `class ExportRuns : public ModelPart` in model/export_runs.{h,cpp} with its
// fields and their setters; a forward declaration, a `std::unique_ptr` slot
// (made in the constructor after the parts it uses) and the getters and
// operations that forward to it in TapegroveModel; one accessor here; its
// tests reach its setters through testkit::ModelInternals.
class ModelPart {
public:
    ModelPart(const ModelPart&) = delete;
    ModelPart& operator=(const ModelPart&) = delete;

protected:
    explicit ModelPart(TapegroveModel& model) : m_model(model) {}
    ~ModelPart() = default;

    TapegroveModel& model() const { return m_model; }
    JobStatus& jobStatus() const { return *m_model.m_jobStatus; }
    SongLibrary& library() const { return *m_model.m_library; }
    SelectedSong& selectedSong() const { return *m_model.m_selectedSong; }
    WaveformsAndPreviews& previews() const { return *m_model.m_previews; }
    MixerWiring& mixerWiring() const { return *m_model.m_mixerWiring; }
    Sessions& sessions() const { return *m_model.m_sessions; }
    ExportRuns& exportRuns() const { return *m_model.m_exportRuns; }
    Migrations& migrations() const { return *m_model.m_migrations; }

    PreviewPlayer& player() const { return *m_model.m_previewPlayer; }
    MixerEngine& engine() const { return *m_model.m_mixer; }
    WaveformBuilder& waveformBuilder() const { return *m_model.m_waveforms; }
    const std::shared_ptr<WaveformBuilder>& sharedWaveformBuilder() const { return m_model.m_waveforms; }
    FilePanel& panels() const { return *m_model.m_panels; }

    // Stores a published field and emits its change signal on a real change.
    template <typename T, typename U>
    void publish(T& field, U&& value, void (TapegroveModel::*changed)())
    {
        if (assignChanged(field, std::forward<U>(value)))
            emit(m_model.*changed)();
    }
    // For a field changed in place: only the signal.
    void changed(void (TapegroveModel::*signal)()) { emit(m_model.*signal)(); }

private:
    TapegroveModel& m_model;
};

} // namespace tapegrove
