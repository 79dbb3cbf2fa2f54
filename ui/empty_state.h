#pragma once

#include "ui/shell_features.h"
#include "ui/window_rules.h"

#include <QWidget>

#include <map>

class QPushButton;

namespace tapegrove {

class TapegroveModel;

// The start page while no song is selected: a title, a hint and the four
// usual ways of getting songs into the list.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    EmptyState(TapegroveModel& model, const ShellFeatures& features, QWidget* parent = nullptr);

    QPushButton* button(StartAction action) const { return m_buttons.at(action); }

    void refresh();

private:
    TapegroveModel& m_model;
    ShellFeatures m_features;
    std::map<StartAction, QPushButton*> m_buttons;
};

} // namespace tapegrove
