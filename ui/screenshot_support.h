#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#ifndef TG_SCREENSHOT_DIR
#error "screenshot tests set TG_SCREENSHOT_DIR to the folder of their pictures"
#endif

namespace tapegrove::testkit {

// Saves a picture of `widget`, once pending paints are done, as
// TG_SCREENSHOT_DIR/`name`.png for review.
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
