#include "ui/inspector_group.h"

#include "model/group_colors.h"
#include "model/grouping.h"
#include "model/tapegrove_model.h"
#include "ui/info_grid.h"
#include "ui/inspector_rules.h"
#include "ui/inspector_title.h"
#include "ui/name_field.h"
#include "ui/plain_text.h"
#include "ui/symbol_icons.h"
#include "ui/text_styles.h"
#include "ui/ui_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tapegrove {

// A member of the group: a dot in the group's colour, the V-Track's name on
// one line and, at the row's far end, a chevron that says it opens. A name too
// long for the row is cut with an ellipsis and kept whole in the tooltip.
class GroupMemberButton : public QToolButton {
public:
    explicit GroupMemberButton(QWidget* parent) : QToolButton(parent)
    {
        setAutoRaise(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void present(const QString& name, const QColor& colour)
    {
        m_name = name;
        m_colour = colour;
        setText(plainButtonText(name));
        syncTip();
        update();
    }

    // The name gives way, so the row asks only for its dot and chevron.
    QSize sizeHint() const override
    {
        return {kPadding + kDot + 2 * kSpacing + chevronSide() + kPadding,
                std::max(fontMetrics().height(), chevronSide()) + 2 * kVerticalPadding};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton panel;
        initStyleOption(&panel);
        panel.text.clear();
        panel.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, panel);

        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        const double middle = height() / 2.0;
        painter.drawEllipse(QRectF(kPadding, middle - kDot / 2.0, kDot, kDot));

        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(nameRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName());

        const int side = chevronSide();
        QColor tertiary = palette().color(QPalette::ButtonText);
        tertiary.setAlphaF(0.45f);
        painter.drawPixmap(
            QRect(width() - kPadding - side, (height() - side) / 2, side, side),
            tintedSymbol(QStringLiteral("chevron.right"), QSize(side, side), devicePixelRatioF(), tertiary));
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        syncTip();
    }

private:
    static constexpr int kPadding = 2;
    static constexpr int kVerticalPadding = 3;
    static constexpr int kDot = 7;
    static constexpr int kSpacing = 6;

    // The chevron is sized as the caption-2 text it stands for.
    int chevronSide() const { return QFontMetrics(TextStyles::caption2(font())).height(); }
    QRect nameRect() const
    {
        const int left = kPadding + kDot + kSpacing;
        const int right = width() - kPadding - chevronSide() - kSpacing;
        return {left, 0, std::max(right - left, 0), height()};
    }
    QString shownName() const { return fontMetrics().elidedText(m_name, Qt::ElideRight, nameRect().width()); }
    void syncTip() { setToolTip(shownName() == m_name ? QString() : plainToolTip(m_name)); }

    QString m_name;
    QColor m_colour;
};

GroupInspector::GroupInspector(TapegroveModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new InspectorTitle(
          uiText("Grupo"), [this] { m_model.setInspected(std::nullopt); }, this))
    , m_name(new NameField([this](const QString& group, const QString& text) { m_model.rename(group, text); }, this))
    , m_describe(new PlainLabel(this))
    , m_info(new InfoGrid(this))
    , m_members(new QWidget(this))
    , m_memberColumn(new QVBoxLayout(m_members))
    , m_mark(new QCheckBox(uiText("Marcar o grupo para exportar"), this))
    , m_merge(new QToolButton(this))
    , m_mergeMenu(new QMenu(m_merge))
    , m_preview(new QPushButton(symbolIcon(QStringLiteral("play.fill")), uiText("Ouvir o grupo"), this))
    , m_split(new QPushButton(uiText("Separar todas"), this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_title);
    column->addWidget(m_name);
    QFont small = m_describe->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_describe->setFont(small);
    m_describe->setForegroundRole(QPalette::PlaceholderText);
    m_describe->setWordWrap(true);
    column->addWidget(m_describe);
    column->addWidget(m_info);

    m_members->setObjectName(QStringLiteral("members"));
    m_members->setAttribute(Qt::WA_StyledBackground);
    m_members->setStyleSheet(QStringLiteral("#members { background: rgba(128, 128, 128, 15); border-radius: 8px; }"));
    m_memberColumn->setContentsMargins(8, 8, 8, 8);
    m_memberColumn->setSpacing(2);
    column->addWidget(m_members);
    column->addWidget(m_mark);

    m_merge->setText(uiText("Juntar com outro grupo"));
    m_merge->setPopupMode(QToolButton::InstantPopup);
    m_merge->setMenu(m_mergeMenu);
    // Filled when opened, so the model's changes never close an open menu.
    connect(m_mergeMenu, &QMenu::aboutToShow, this, &GroupInspector::fillMergeMenu);
    column->addWidget(m_merge);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    buttons->addWidget(m_split);
    column->addLayout(buttons);

    connect(m_mark, &QCheckBox::clicked, this, [this] {
        for (const TrackGroup& group : m_model.groups()) {
            if (group.id == m_groupID) {
                m_model.toggleSelection(group);
                return;
            }
        }
    });
    connect(m_preview, &QPushButton::clicked, this, [this] {
        for (const TrackGroup& group : m_model.groups()) {
            if (group.id == m_groupID) {
                m_model.playGroup(group);
                return;
            }
        }
    });
    connect(m_split, &QPushButton::clicked, this, [this] { m_model.splitAll(m_groupID); });
}

void GroupInspector::refresh(const ProjectChoice& choice, const TrackGroup& group)
{
    const MusicProject& project = choice.project;
    m_groupID = group.id;
    const QString described = Grouping::describe(group, project);
    m_name->present(group.id, group.name, described);
    m_describe->setText(described);
    const std::vector<AudioTrack> members = m_model.tracks(group);
    m_info->setRows(InspectorRules::groupRows(group, static_cast<int>(members.size())));

    const QColor colour = QColor::fromRgb(groupColor(group.colorIndex).rgb);
    while (m_memberButtons.size() < members.size()) {
        auto* button = new GroupMemberButton(m_members);
        connect(button, &QToolButton::clicked, this,
                [this, button] { m_model.setInspected(InspectedItem::track(button->property("trackID").toString())); });
        m_memberColumn->addWidget(button);
        m_memberButtons.push_back(button);
    }
    for (std::size_t i = 0; i < m_memberButtons.size(); ++i) {
        GroupMemberButton* button = m_memberButtons[i];
        const bool shown = i < members.size();
        if (shown) {
            button->setProperty("trackID", members[i].id());
            button->present(InspectorRules::trackTitle(members[i]), colour);
        }
        button->setVisible(shown);
    }
    m_memberCount = static_cast<int>(members.size());

    m_mark->setChecked(m_model.selection(group) == TapegroveModel::SelectionState::All);
    m_preview->setEnabled(InspectorRules::canPreview(m_model.busy(), project.supported()));
    m_split->setEnabled(InspectorRules::canSplit(group));
}

std::vector<QToolButton*> GroupInspector::memberButtons() const
{
    return {m_memberButtons.begin(), m_memberButtons.begin() + m_memberCount};
}

void GroupInspector::fillMergeMenu()
{
    m_mergeMenu->clear();
    const ProjectChoice* choice = m_model.choice();
    if (!choice)
        return;
    for (const TrackGroup& other : m_model.groups()) {
        if (other.id == m_groupID)
            continue;
        const QString source = m_groupID;
        const QString target = other.id;
        connect(m_mergeMenu->addAction(plainButtonText(Grouping::displayName(other, choice->project))),
                &QAction::triggered, this, [this, source, target] {
                    m_model.merge(source, target);
                    m_model.setInspected(InspectedItem::group(target));
                });
    }
}

} // namespace tapegrove
