#include "ui/inspector_panel.h"

#include "model/tapegrove_model.h"
#include "ui/inspector_group.h"
#include "ui/inspector_song.h"
#include "ui/inspector_track.h"
#include "ui/plain_text.h"
#include "ui/ui_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tapegrove {

InspectorPanel::InspectorPanel(TapegroveModel& model, QWidget* parent) : QScrollArea(parent), m_model(model)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    m_noSong = new PlainLabel(uiText("Nenhuma música aberta"), content);
    m_noSong->setForegroundRole(QPalette::PlaceholderText);
    m_song = new SongInspector(model, content);
    m_track = new TrackInspector(model, content);
    m_group = new GroupInspector(model, content);
    for (QWidget* page : {static_cast<QWidget*>(m_noSong), static_cast<QWidget*>(m_song),
                          static_cast<QWidget*>(m_track), static_cast<QWidget*>(m_group)})
        column->addWidget(page);
    column->addStretch(1);
    setWidget(content);

    for (const auto signal :
         {&TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged, &TapegroveModel::inspectedChanged,
          &TapegroveModel::groupsChanged, &TapegroveModel::selectedTracksChanged, &TapegroveModel::scenesChanged,
          &TapegroveModel::linkedPairsChanged, &TapegroveModel::damageChanged, &TapegroveModel::busyChanged,
          &TapegroveModel::hideTinyChanged})
        connect(&model, signal, this, &InspectorPanel::refresh);
    // A finished waveform repaints the strip only.
    connect(&model, &TapegroveModel::wavesChanged, this, [this] {
        if (m_page == InspectorRules::Page::Track)
            m_track->refreshWave();
    });
    refresh();
}

void InspectorPanel::refresh()
{
    const ProjectChoice* choice = m_model.choice();
    const auto& inspected = m_model.inspected();
    std::optional<TrackGroup> group;
    std::optional<AudioTrack> track;
    if (choice && inspected) {
        if (inspected->kind == InspectedItem::Kind::Group) {
            for (const TrackGroup& candidate : m_model.groups()) {
                if (candidate.id == inspected->id) {
                    group = candidate;
                    break;
                }
            }
        } else {
            track = m_model.track(inspected->id);
            group = m_model.group(inspected->id);
        }
    }
    const bool trackFound = track && group;
    m_page = InspectorRules::page(choice != nullptr, inspected, group.has_value(), trackFound);
    switch (m_page) {
        case InspectorRules::Page::NoSong:
            break;
        case InspectorRules::Page::Song:
            m_song->refresh(*choice);
            break;
        case InspectorRules::Page::Track:
            m_track->refresh(*choice, *track, *group);
            break;
        case InspectorRules::Page::Group:
            m_group->refresh(*choice, *group);
            break;
    }
    m_noSong->setVisible(m_page == InspectorRules::Page::NoSong);
    m_song->setVisible(m_page == InspectorRules::Page::Song);
    m_track->setVisible(m_page == InspectorRules::Page::Track);
    m_group->setVisible(m_page == InspectorRules::Page::Group);
}

} // namespace tapegrove
