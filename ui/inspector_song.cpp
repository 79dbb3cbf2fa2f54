#include "ui/inspector_song.h"

#include "model/tapegrove_model.h"
#include "ui/info_grid.h"
#include "ui/inspector_rules.h"
#include "ui/inspector_title.h"
#include "ui/name_field.h"
#include "ui/plain_text.h"
#include "ui/song_rules.h"
#include "ui/ui_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tapegrove {

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new PlainLabel(text, parent);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SongInspector::SongInspector(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_name(new NameField([this](const QString& song, const QString& text) { m_model.renameSong(song, text); }, this))
    , m_recorder(caption({}, this))
    , m_info(new InfoGrid(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new InspectorTitle(uiText("Música"), nullptr, this));
    column->addWidget(m_name);
    column->addWidget(m_recorder);
    column->addWidget(m_info);
    column->addWidget(caption(uiText("Clique numa pista ou num grupo para ver os detalhes e dar nome."), this));
}

void SongInspector::refresh(const ProjectChoice& choice)
{
    const MusicProject& project = choice.project;
    m_name->present(project.id, SongRules::editableName(project), project.vsName);
    const QString recorder = InspectorRules::songRecorderLine(project);
    m_recorder->setText(recorder);
    m_recorder->setVisible(!recorder.isEmpty());
    m_info->setRows(InspectorRules::songRows(
        project, static_cast<int>(m_model.groups().size()), static_cast<int>(m_model.scenes().size()),
        static_cast<int>(m_model.selectedTracks().size()), choice.image ? choice.image->folderLabel() : QString()));
}

} // namespace tapegrove
