#pragma once

// For screenshot tests only: their target defines TG_SCREENSHOT_DIR.

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tapegrove::testkit {

// Saves a picture of the widget as <name>.png in the build's screenshot folder.
inline void shoot(QWidget& widget, const QString& name)
{
    QTest::qWait(30);
    const QPixmap picture = widget.grab();
    const QString folder = QStringLiteral(TG_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

} // namespace tapegrove::testkit
