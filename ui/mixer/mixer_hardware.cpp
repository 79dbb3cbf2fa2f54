/*
 * Implements the custom-painted fader and pan knob, leaving their geometry and value rules to
 * MixerHardwareRules. Input comes from mouse gestures, arrow keys or accessibility, and each path
 * goes through setPosition, which clamps and repaints, before calling the preview and commit
 * callbacks. A press records the anchor, the starting position and the grab offset; moves go
 * through moveTo; a release commits once if anything was previewed. MixerHardwareControl::applyTo
 * copies a view's callbacks, cap colour and name into the control, and its position too while no
 * gesture runs. An accessibility factory, installed on first construction, presents controls of
 * this class as sliders.
 */
#include "ui/mixer/mixer_hardware.h"

#include "playback/mixer_fader_scale.h"
#include "ui/mixer/console_plate.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>

#include <cmath>
#include <numbers>

namespace tapegrove {

namespace {

namespace Rules = MixerHardwareRules;

QColor grey(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white),
                            static_cast<float>(alpha));
}

QPointF polar(QPointF centre, double radius, double degrees)
{
    // Angles are in degrees clockwise from +x, because screen y grows downward, so 90 points
    // straight down.
    const double radians = degrees * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(radians), centre.y() + radius * std::sin(radians)};
}

// A linear gradient across `box` along `degrees` (clockwise on screen from
// +x), starting at the edge the direction points away from.
QLinearGradient gradientAcross(const QRectF& box, double degrees, const QColor& from, const QColor& to)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    // Half the box's extent along the direction, so the gradient spans the box exactly: at 90
    // degrees the reach is height/2, at 0 it is width/2.
    const double reach = (std::abs(direction.x()) * box.width() + std::abs(direction.y()) * box.height()) / 2.0;
    const QPointF centre = box.center();
    QLinearGradient gradient(centre - direction * reach, centre + direction * reach);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

// Accessibility's view of the control: a slider whose value is the position,
// with the value text as its description, and increment and decrement actions.
class HardwareAccessible
    : public QAccessibleWidget
    , public QAccessibleValueInterface {
public:
    explicit HardwareAccessible(VSHardwareControl* control) : QAccessibleWidget(control, QAccessible::Slider) {}

    VSHardwareControl* control() const { return static_cast<VSHardwareControl*>(widget()); }

    // Hands out the value interface so assistive tools can read and set the position.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return control()->valueText();
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return control()->position(); }
    // Goes through setAccessibilityValue, which acts only while enabled and only on a number.
    void setCurrentValue(const QVariant& value) override { control()->setAccessibilityValue(value); }
    // The range matches the clamped position, 0 to 1.
    QVariant maximumValue() const override { return 1; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return Rules::kStep; }

    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }

    // Each action is one step that both previews and commits, as an arrow key does.
    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::increaseAction())
            control()->adjust(Rules::kStep);
        else if (name == QAccessibleActionInterface::decreaseAction())
            control()->adjust(-Rules::kStep);
    }
};

QAccessibleInterface* hardwareAccessible(const QString& className, QObject* object)
{
    // Any other object gets null, which leaves it to Qt's own interfaces.
    if (className == QLatin1String("tapegrove::VSHardwareControl") && object && object->isWidgetType())
        return new HardwareAccessible(static_cast<VSHardwareControl*>(object));
    return nullptr;
}

} // namespace

VSHardwareControl::VSHardwareControl(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs the lambda once per process, so the factory is installed only
    // on the first construction.
    static const bool installed = [] {
        QAccessible::installFactory(hardwareAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void VSHardwareControl::setKind(MixerHardwareKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
}

void VSHardwareControl::setRed(bool red)
{
    if (red == m_red)
        return;
    m_red = red;
    update();
}

void VSHardwareControl::setPosition(double position)
{
    const double clamped = Rules::clamp(position);
    // An equal clamped value returns early, so a repeated model update causes no repaint.
    if (clamped == m_position)
        return;
    m_position = clamped;
    update();
}

QString VSHardwareControl::valueText() const
{
    return Rules::valueText(m_kind, m_position);
}

QSize VSHardwareControl::sizeHint() const
{
    // Both kinds are 49 wide; the pan knob needs only 65 points of height.
    return m_kind == MixerHardwareKind::Pan ? QSize(49, 65) : QSize(49, 200);
}

void VSHardwareControl::setSideRoom(int points)
{
    m_sideRoom = points;
    update();
}

double VSHardwareControl::faceWidth() const
{
    return width() - 2.0 * m_sideRoom;
}

QFont VSHardwareControl::scaleFont()
{
    return consoleFont(7, QFont::Medium, true);
}

namespace {

// The labels' ink and a point of air between neighbours.
double scaleLabelHeight()
{
    return QFontMetricsF(VSHardwareControl::scaleFont()).tightBoundingRect(QStringLiteral("+-0123456789")).height() + 1;
}

} // namespace

std::vector<VSHardwareControl::ScaleLabel> VSHardwareControl::scaleLabels() const
{
    const QFontMetricsF metrics(scaleFont());
    const double w = faceWidth();
    const double h = height();
    std::vector<ScaleLabel> labels;
    // The rules thin the ticks to fit the face width, the height and the label height; unlabelled
    // ticks are drawn only as marks in drawFader.
    for (const Rules::FaderTick& tick : Rules::printedFaderTicks(w, h, scaleLabelHeight())) {
        if (!tick.label)
            continue;
        const double y = Rules::capCentre(MixerFaderScale::position(static_cast<float>(tick.decibels)), h);
        const QRectF box = Rules::faderLabelBox(w, y, metrics.horizontalAdvance(*tick.label), m_sideRoom);
        // Boxes are worked out on the face and shifted by the side room into control coordinates;
        // drawFader shifts them back because it paints already translated.
        labels.push_back({box.translated(m_sideRoom, 0), *tick.label});
    }
    return labels;
}

void VSHardwareControl::moveTo(double position)
{
    setPosition(position);
    // Marks that the gesture changed something, so the release will commit it.
    m_previewed = true;
    if (preview)
        preview(m_position);
}

bool VSHardwareControl::adjust(double step)
{
    if (!isEnabled())
        return false;
    // setPosition clamps, so a step past either end stays at 0 or 1 but still previews and
    // commits.
    setPosition(m_position + step);
    if (preview)
        preview(m_position);
    if (commit)
        commit(m_position);
    return true;
}

bool VSHardwareControl::setAccessibilityValue(const QVariant& value)
{
    if (!isEnabled())
        return false;
    bool number = false;
    const double requested = value.toDouble(&number);
    const int type = value.typeId();
    const bool numeric = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
                         || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong;
    if (!numeric || !number || std::isnan(requested))
        return false;
    setPosition(requested);
    if (preview)
        preview(m_position);
    if (commit)
        commit(m_position);
    return true;
}

void VSHardwareControl::press(QPointF at, bool doubleClick)
{
    // Clearing m_previewed and saving the anchor and the starting position begins a fresh gesture;
    // a double-click moves at once to the rules' reset position.
    setFocus(Qt::MouseFocusReason);
    m_tracking = true;
    m_previewed = false;
    m_anchor = at;
    m_initial = m_position;
    if (doubleClick) {
        moveTo(Rules::doubleClickPosition(m_kind));
        return;
    }
    // A pan press only records the anchor: the knob turns from m_initial as the mouse moves, so a
    // click alone previews and commits nothing.
    if (m_kind == MixerHardwareKind::Pan)
        return;
    const double h = height();
    // The offset between the pointer and the cap keeps the cap from jumping to the pointer when it
    // is grabbed off-centre.
    m_offset = Rules::grabOffset(at.y(), m_position, h);
    moveTo(Rules::faderPosition(at.y(), m_offset, h));
}

void VSHardwareControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(event->position(), false);
}

void VSHardwareControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    press(event->position(), true);
}

void VSHardwareControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return;
    const QPointF at = event->position();
    if (m_kind == MixerHardwareKind::Pan)
        moveTo(Rules::panDrag(m_initial, m_anchor, at));
    else
        moveTo(Rules::faderPosition(at.y(), m_offset, height()));
}

void VSHardwareControl::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing any other button is ignored, so the left-button drag carries on.
    if (!m_tracking || event->button() != Qt::LeftButton)
        return;
    m_tracking = false;
    if (!m_previewed)
        return;
    if (commit)
        commit(m_position);
    // Accessibility learns of a mouse-made change only here, at the release; keyboard and
    // accessibility steps send no such event.
    QAccessibleValueChangeEvent changed(this, m_position);
    QAccessible::updateAccessibility(&changed);
}

void VSHardwareControl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            // Left and Down decrease and Right and Up increase by one step; any other key goes to
            // QWidget.
            adjust(-Rules::kStep);
            return;
        case Qt::Key_Right:
        case Qt::Key_Up:
            adjust(Rules::kStep);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void VSHardwareControl::changeEvent(QEvent* event)
{
    // A control disabled mid-gesture ends it without storing anything.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_tracking = false;
    QWidget::changeEvent(event);
}

void VSHardwareControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_kind == MixerHardwareKind::Pan)
        drawPan(painter);
    else
        drawFader(painter);
}

void VSHardwareControl::drawFader(QPainter& painter) const
{
    // Everything below is drawn in face coordinates, inset by the side room.
    painter.translate(m_sideRoom, 0);
    const double w = faceWidth();
    const double h = height();
    const double m = w / 2.0;
    const double travel = Rules::faderTravel(h);
    const QColor scale = grey(0.8, isEnabled() ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);

    painter.setBrush(grey(0.06));
    // The slot runs the fader's travel plus the cap's 44-point height, so the cap stays inside it
    // at both ends.
    painter.drawRoundedRect(QRectF(m + 2, 2, 6, travel + 44), 2, 2);

    painter.setBrush(scale);
    for (const Rules::FaderTick& tick : Rules::printedFaderTicks(w, h, scaleLabelHeight())) {
        const double y = Rules::capCentre(MixerFaderScale::position(static_cast<float>(tick.decibels)), h);
        // Marks go on both sides of the slot, and wide ticks get longer marks.
        painter.drawRect(QRectF(m - 10, y, tick.wide ? 8 : 4, 0.7));
        painter.drawRect(QRectF(m + 13, y, tick.wide ? 7 : 4, 0.7));
    }
    painter.setFont(scaleFont());
    painter.setPen(scale);
    for (const ScaleLabel& label : scaleLabels())
        painter.drawText(label.box.translated(-m_sideRoom, 0), Qt::AlignRight | Qt::AlignVCenter, label.text);

    const double centre = Rules::capCentre(m_position, h);
    // The cap spans m-8 to m+18, so it is centred on the slot's middle at m+5.
    const QRectF cap(m - 8, centre - 22, 26, 44);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.65f));
    // A shadow offset down and to the right, under an outline half a point larger than the cap.
    painter.drawRoundedRect(cap.translated(2, 3), 1, 1);
    painter.setBrush(grey(0.08));
    painter.drawRoundedRect(cap.adjusted(-0.5, -0.5, 0.5, 0.5), 1, 1);
    const QColor light = m_red ? QColor::fromRgbF(0.91f, 0.19f, 0.28f) : grey(0.98);
    const QColor base = m_red ? QColor::fromRgbF(0.69f, 0.08f, 0.16f) : grey(0.87);
    painter.setBrush(gradientAcross(cap, 90, light, base));
    painter.drawRoundedRect(cap, 1, 1);
    const QColor dark = m_red ? grey(0.2, 0.35) : grey(0.5, 0.6);
    // Ten grooves four points apart, each a dark line over a light one, fill the cap from 3 to
    // about 41 points.
    for (int i = 0; i < 10; ++i) {
        const double y = cap.top() + 3 + 4 * i;
        painter.fillRect(QRectF(cap.left() + 1, y, 24, 0.8), dark);
        painter.fillRect(QRectF(cap.left() + 1, y + 1, 24, 0.8), grey(1.0, 0.45));
    }
    // The line across the cap's centre marks the exact position on the scale.
    painter.fillRect(QRectF(cap.left(), centre, 26, 1), m_red ? grey(0.1, 0.8) : grey(0.3));

    painter.setFont(consoleFont(10, QFont::Medium, true));
    painter.setPen(scale);
    painter.drawText(QRectF(0, h - 22, w, 16), Qt::AlignCenter, valueText());
    // Keyboard focus shows as a faint underline below the readout.
    if (hasFocus())
        painter.fillRect(QRectF(4, h - 5, w - 8, 1), grey(0.9, 0.4));
}

void VSHardwareControl::drawPan(QPainter& painter) const
{
    const double w = width();
    const double m = w / 2.0;
    const QPointF centre(m, 29);
    const QColor legend = grey(0.85, isEnabled() ? 1.0 : 0.35);

    painter.setFont(consoleFont(7, QFont::Medium, true));
    painter.setPen(legend);
    painter.drawText(QRectF(0, 0, w, 10), Qt::AlignCenter, QStringLiteral("PAN"));
    // Nine dots at radius 19 around the knob's centre, at angles the rules give.
    for (int i = -4; i <= 4; ++i)
        painter.fillRect(QRectF(polar(centre, 19, Rules::panMarkAngle(i)), QSizeF(1, 2)), legend);

    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(0.05, 0.8));
    // The shadow disc sits one point right and three down from the knob.
    painter.drawEllipse(QRectF(m - 12, 19, 26, 26));
    const QRectF knob(m - 13, 16, 26, 26);
    painter.setBrush(gradientAcross(knob, 100, grey(0.7), grey(0.25)));
    painter.setPen(QPen(grey(0.12), 1));
    painter.drawEllipse(knob);

    const double angle = Rules::panPointerAngle(m_position);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(polar(centre, 3, angle), polar(centre, 11, angle));

    painter.setPen(legend);
    painter.drawText(QRectF(m - 24, 36, 8, 10), Qt::AlignCenter, QStringLiteral("L"));
    painter.drawText(QRectF(m + 16, 36, 8, 10), Qt::AlignCenter, QStringLiteral("R"));
    painter.setFont(consoleFont(8, QFont::Medium, true));
    painter.drawText(QRectF(0, 49, w, 13), Qt::AlignCenter, valueText());
}

void MixerHardwareControl::applyTo(VSHardwareControl& control) const
{
    // The callbacks and the cap colour are refreshed on every update.
    control.preview = preview;
    control.commit = commit;
    control.setRed(red);
    // The name is set only when it differs, so an unchanged title sends no name change to
    // accessibility.
    if (control.accessibleName() != title)
        control.setAccessibleName(title);
    if (!control.tracking())
        control.setPosition(value);
}

} // namespace tapegrove
