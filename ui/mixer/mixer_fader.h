#pragma once

#include "ui/mixer/mixer_hardware.h"

#include <functional>
#include <optional>

namespace tapegrove {

// A console fader bound to a level in dB through the fader law (absent: fully
// down, silent). Each intermediate level of a gesture goes to `previewLevel`,
// the final one to `writeLevel`, the binding's setter.
class MixerFader : public VSHardwareControl {
    Q_OBJECT

public:
    // `red`: the master's red cap.
    MixerFader(const QString& title, bool red, QWidget* parent = nullptr);

    // The bound level as the model now holds it; a gesture in progress keeps
    // the user's position.
    void follow(std::optional<float> decibels);

    std::function<void(std::optional<float>)> previewLevel;
    std::function<void(std::optional<float>)> writeLevel;

private:
    QString m_title;
    bool m_red;
};

} // namespace tapegrove
