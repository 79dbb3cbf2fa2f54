/*
 * Drives the console control and the fader wrapper through synthetic Qt mouse, key and
 * accessibility input, recording every preview and commit callback. Recorded owns a shown control
 * whose callbacks append to its vectors. The tests then check when a value is only previewed and
 * when it is committed, how disabling cuts input off, and that model updates during a drag do not
 * move the cap. The last test checks that MixerFader turns positions into decibel levels, with an
 * absent level standing for the bottom.
 */
#include "ui/mixer/mixer_hardware.h"
#include "ui/mixer/mixer_fader.h"

#include "testing/qt_printers.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tapegrove {
namespace {

namespace Rules = MixerHardwareRules;

// A control with its callbacks recorded.
struct Recorded {
    explicit Recorded(MixerHardwareKind kind, QSize size = {60, 300})
    {
        control.setKind(kind);
        control.resize(size);
        // The lambdas capture this, so a Recorded must stay where it was built and not be copied
        // or moved.
        control.preview = [this](double p) { previews.push_back(p); };
        control.commit = [this](double p) { commits.push_back(p); };
        control.show();
    }

    // Rounds to whole pixels, so positions reached by a press can differ slightly from exact ones;
    // hence the EXPECT_NEAR checks.
    QPoint at(double x, double y) const { return QPointF(x, y).toPoint(); }
    // The cap line for the control's current position and real height, matching what its drawing
    // uses.
    double line() const { return Rules::capCentre(control.position(), control.height()); }

    VSHardwareControl control;
    std::vector<double> previews;
    std::vector<double> commits;
};

// A double click as the window system delivers it: press, release, then a
// second press that arrives as a double click, and its release.
void doubleClick(QWidget* widget, QPoint at)
{
    // mouseDClick alone sends only the double-click event, so the first press and release are sent
    // before it.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

TEST(VSHardwareControl, StartsAsADeselectedFaderAtPointNine)
{
    VSHardwareControl control;
    EXPECT_EQ(control.kind(), MixerHardwareKind::Fader);
    EXPECT_FALSE(control.red());
    EXPECT_DOUBLE_EQ(control.position(), 0.9);
    EXPECT_FALSE(control.tracking());
    // Out-of-range and NaN values follow Rules::clamp: 7 gives 1 and NaN gives 0.
    control.setPosition(7);
    EXPECT_DOUBLE_EQ(control.position(), 1.0);
    control.setPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(control.position(), 0.0);
}

TEST(VSHardwareControl, FaderGestureGrabsTheCapPreviewsEveryStepAndCommitsOnce)
{
    Recorded fader(MixerHardwareKind::Fader);
    fader.control.setPosition(0.5);
    // At height 300 and position 0.5 the line is at 137.
    const double line = fader.line();
    // 20 points below the line: the cap is grabbed and does not jump.
    QTest::mousePress(&fader.control, Qt::LeftButton, {}, fader.at(5, line + 20));
    EXPECT_TRUE(fader.control.tracking());
    ASSERT_EQ(fader.previews.size(), 1u);
    EXPECT_NEAR(fader.previews[0], 0.5, 0.01);
    QTest::mouseMove(&fader.control, fader.at(5, line - 30));
    QTest::mouseMove(&fader.control, fader.at(50, line - 60));
    // One preview for the press plus one for each move.
    ASSERT_EQ(fader.previews.size(), 3u);
    // The cap keeps its distance to the pointer: its line is 20 points above it.
    EXPECT_NEAR(fader.line(), line - 80, 1.0);
    EXPECT_TRUE(fader.commits.empty());
    QTest::mouseRelease(&fader.control, Qt::LeftButton, {}, fader.at(50, line - 60));
    EXPECT_FALSE(fader.control.tracking());
    ASSERT_EQ(fader.commits.size(), 1u);
    EXPECT_DOUBLE_EQ(fader.commits[0], fader.control.position());

    // 24 points away the cap's line jumps to the click.
    QTest::mousePress(&fader.control, Qt::LeftButton, {}, fader.at(5, fader.line() + 24));
    EXPECT_NEAR(fader.line(), line - 80 + 24, 1.0);
    QTest::mouseRelease(&fader.control, Qt::LeftButton, {}, fader.at(5, line));
    EXPECT_EQ(fader.commits.size(), 2u);
}

TEST(VSHardwareControl, DoubleClicksResetFaderAndPan)
{
    Recorded fader(MixerHardwareKind::Fader);
    fader.control.setPosition(0.2);
    // The first press at y 40 lies far from the cap line at 204.8, so it already moves the cap.
    // Only the last preview and commit are pinned.
    doubleClick(&fader.control, fader.at(5, 40));
    EXPECT_DOUBLE_EQ(fader.control.position(), 0.9);
    EXPECT_EQ(fader.control.valueText(), QStringLiteral("0.0 dB"));
    ASSERT_FALSE(fader.previews.empty());
    ASSERT_FALSE(fader.commits.empty());
    EXPECT_DOUBLE_EQ(fader.previews.back(), 0.9);
    EXPECT_DOUBLE_EQ(fader.commits.back(), 0.9);

    Recorded pan(MixerHardwareKind::Pan, {60, 65});
    pan.control.setPosition(0.1);
    doubleClick(&pan.control, pan.at(30, 30));
    EXPECT_DOUBLE_EQ(pan.control.position(), 0.5);
    EXPECT_EQ(pan.control.valueText(), QStringLiteral("C"));
    // A pan press does not move the knob, so the double click yields exactly one preview and one
    // commit.
    EXPECT_EQ(pan.previews, (std::vector<double>{0.5}));
    EXPECT_EQ(pan.commits, (std::vector<double>{0.5}));
}

TEST(VSHardwareControl, PanMovesOnlyWhenDragged)
{
    Recorded pan(MixerHardwareKind::Pan, {60, 65});
    pan.control.setPosition(0.5);
    QTest::mouseClick(&pan.control, Qt::LeftButton, {}, pan.at(5, 5));
    EXPECT_DOUBLE_EQ(pan.control.position(), 0.5);
    EXPECT_TRUE(pan.previews.empty());
    EXPECT_TRUE(pan.commits.empty());

    QTest::mousePress(&pan.control, Qt::LeftButton, {}, pan.at(0, 30));
    // 45 right plus 45 up is 90 / 180 = 0.5 added to 0.5, reaching full right.
    QTest::mouseMove(&pan.control, pan.at(45, -15)); // 45 right, 45 up
    EXPECT_EQ(pan.control.valueText(), QStringLiteral("R100"));
    QTest::mouseMove(&pan.control, pan.at(200, 30));
    EXPECT_DOUBLE_EQ(pan.control.position(), 1.0);
    QTest::mouseRelease(&pan.control, Qt::LeftButton, {}, pan.at(200, 30));
    // Two previews for the two moves, and a single commit on release.
    EXPECT_EQ(pan.previews.size(), 2u);
    EXPECT_EQ(pan.commits, (std::vector<double>{1.0}));
}

TEST(VSHardwareControl, ArrowKeysStepAndCommitAtOnce)
{
    Recorded fader(MixerHardwareKind::Fader);
    fader.control.setPosition(0.5);
    QTest::keyClick(&fader.control, Qt::Key_Up);
    QTest::keyClick(&fader.control, Qt::Key_Right);
    QTest::keyClick(&fader.control, Qt::Key_Down);
    EXPECT_NEAR(fader.control.position(), 0.51, 1e-12);
    // Each key previews and commits at once. Up and Right each add 0.01 and Down subtracts it.
    EXPECT_EQ(fader.commits.size(), 3u);
    EXPECT_EQ(fader.previews.size(), 3u);
    fader.control.setPosition(1.0);
    QTest::keyClick(&fader.control, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(fader.control.position(), 1.0);
    // A step that clamps still commits, since 1.0 follows the earlier commits 0.51, 0.52 and 0.51.
    EXPECT_DOUBLE_EQ(fader.commits.back(), 1.0);
}

TEST(VSHardwareControl, DisabledControlIgnoresEverything)
{
    QWidget parent;
    Recorded fader(MixerHardwareKind::Fader);
    fader.control.setParent(&parent);
    parent.show();
    // Disabling the parent disables the child, so clicks, keys, adjust and accessibility writes
    // are all refused.
    parent.setEnabled(false);
    fader.control.setPosition(0.5);
    QTest::mousePress(&fader.control, Qt::LeftButton, {}, fader.at(5, 200));
    QTest::mouseRelease(&fader.control, Qt::LeftButton, {}, fader.at(5, 200));
    QTest::keyClick(&fader.control, Qt::Key_Up);
    EXPECT_FALSE(fader.control.adjust(0.01));
    EXPECT_FALSE(fader.control.setAccessibilityValue(0.2));
    EXPECT_DOUBLE_EQ(fader.control.position(), 0.5);
    EXPECT_TRUE(fader.previews.empty());
    EXPECT_TRUE(fader.commits.empty());
    EXPECT_FALSE(fader.control.hasFocus());
}

TEST(VSHardwareControl, DisablingMidGestureEndsItWithoutStoring)
{
    Recorded fader(MixerHardwareKind::Fader);
    // A press at y 200 on a fader at 0.9 starts a drag. Disabling the control ends that drag, and
    // the later release stores nothing.
    QTest::mousePress(&fader.control, Qt::LeftButton, {}, fader.at(5, 200));
    fader.control.setEnabled(false);
    EXPECT_FALSE(fader.control.tracking());
    fader.control.setEnabled(true);
    QTest::mouseRelease(&fader.control, Qt::LeftButton, {}, fader.at(5, 200));
    EXPECT_TRUE(fader.commits.empty());
}

TEST(VSHardwareControl, AccessibilitySlider)
{
    Recorded pan(MixerHardwareKind::Pan, {60, 65});
    // applyTo is handed null callbacks, so the recording ones are installed again afterwards.
    MixerHardwareControl{0.25, QStringLiteral("Pan do canal 3"), false, nullptr, nullptr}.applyTo(pan.control);
    pan.control.preview = [&](double p) { pan.previews.push_back(p); };
    pan.control.commit = [&](double p) { pan.commits.push_back(p); };
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&pan.control);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Slider);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Pan do canal 3"));
    // 0.25 maps to -50 on the pan scale, shown as L50.
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("L50"));
    QAccessibleValueInterface* value = face->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.25);

    // 3.0 clamps to 1. The string and NaN that follow leave the position at 1.
    value->setCurrentValue(3.0);
    EXPECT_DOUBLE_EQ(pan.control.position(), 1.0);
    value->setCurrentValue(QStringLiteral("0.2"));
    value->setCurrentValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(pan.control.position(), 1.0);
    // The decrease action steps by 0.01 and commits, giving the second commit.
    face->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_NEAR(pan.control.position(), 0.99, 1e-12);
    EXPECT_EQ(pan.commits.size(), 2u);
    EXPECT_EQ(pan.previews.size(), 2u);
}

TEST(VSHardwareControl, ADragSurvivesModelUpdates)
{
    Recorded fader(MixerHardwareKind::Fader);
    const auto follow = [&](double value) {
        // The control's own callbacks are passed back in, so each application keeps the recorders.
        MixerHardwareControl inputs{value, QStringLiteral("Fader"), false, fader.control.preview, fader.control.commit};
        inputs.applyTo(fader.control);
    };
    follow(0.5);
    QTest::mousePress(&fader.control, Qt::LeftButton, {}, fader.at(5, fader.line()));
    QTest::mouseMove(&fader.control, fader.at(5, fader.line() - 40));
    const double dragged = fader.control.position();
    // A model value arriving mid-drag is ignored, so the cap stays where it was dragged.
    follow(0.1);
    EXPECT_DOUBLE_EQ(fader.control.position(), dragged);
    QTest::mouseRelease(&fader.control, Qt::LeftButton, {}, fader.at(5, fader.line()));
    EXPECT_DOUBLE_EQ(fader.commits.back(), dragged);
    // Once released, the same model value takes effect.
    follow(0.1);
    EXPECT_DOUBLE_EQ(fader.control.position(), 0.1);
}

TEST(MixerFader, BindsALevelThroughTheFaderLaw)
{
    MixerFader fader(QStringLiteral("Fader do canal 1"), false);
    fader.resize(60, 300);
    fader.show();
    std::vector<std::optional<float>> previews;
    std::vector<std::optional<float>> written;
    fader.previewLevel = [&](std::optional<float> db) { previews.push_back(db); };
    fader.writeLevel = [&](std::optional<float> db) { written.push_back(db); };
    EXPECT_EQ(fader.toolTip(), QStringLiteral("Arraste o fader. Duplo clique volta a 0 dB."));
    EXPECT_EQ(fader.accessibleName(), QStringLiteral("Fader do canal 1"));

    fader.follow(-12.0f);
    // -12 dB maps to 0.58 under the fader law, and an absent level maps to the bottom.
    EXPECT_DOUBLE_EQ(fader.position(), 0.58);
    fader.follow(std::nullopt);
    EXPECT_DOUBLE_EQ(fader.position(), 0.0);
    fader.follow(0.0f);

    // Dragged to the bottom: silent, and the binding becomes absent on release.
    const double line = Rules::capCentre(fader.position(), fader.height());
    QTest::mousePress(&fader, Qt::LeftButton, {}, QPoint(5, static_cast<int>(line)));
    // Dragging far below the travel clamps to position 0, which reads as minus infinity dB.
    QTest::mouseMove(&fader, QPoint(5, 1000));
    EXPECT_EQ(fader.valueText(), QString::fromUtf8("\u2212\u221E dB"));
    EXPECT_TRUE(written.empty());
    QTest::mouseRelease(&fader, Qt::LeftButton, {}, QPoint(5, 1000));
    ASSERT_EQ(written.size(), 1u);
    // The bottom is written as an absent level, not a number, and only on release.
    EXPECT_EQ(written[0], std::nullopt);
    // The press at the cap line previews 0 dB and the move previews the bottom.
    EXPECT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0], std::optional<float>(0.0f));
}

} // namespace
} // namespace tapegrove
