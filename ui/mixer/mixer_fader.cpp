/*
 * Adapts the generic hardware control into a dB fader: each follow call builds a
 * MixerHardwareControl whose position comes from the fader law, and whose preview and commit turn
 * positions back into decibels before calling the optional level callbacks.
 */
#include "ui/mixer/mixer_fader.h"

#include "playback/mixer_fader_scale.h"
#include "ui/ui_text.h"

namespace tapegrove {

MixerFader::MixerFader(const QString& title, bool red, QWidget* parent)
    : VSHardwareControl(parent), m_title(title), m_red(red)
{
    setToolTip(uiText("Arraste o fader. Duplo clique volta a 0 dB."));
    follow(0.0f);
}

void MixerFader::follow(std::optional<float> decibels)
{
    MixerHardwareControl inputs;
    inputs.value = MixerFaderScale::position(decibels);
    inputs.title = m_title;
    inputs.red = m_red;
    inputs.preview = [this](double position) {
        if (previewLevel)
            previewLevel(MixerFaderScale::decibels(position));
    };
    inputs.commit = [this](double position) {
        if (writeLevel)
            writeLevel(MixerFaderScale::decibels(position));
    };
    inputs.applyTo(*this);
}

} // namespace tapegrove
