#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>

namespace tapegrove::testkit {

// Saves a picture of `widget` as `folder`/`name`.png for review, once pending
// paints are done; returns the path, or an empty text when it could not be written.
inline QString saveScreenshot(QWidget& widget, const QString& folder, const QString& name)
{
    QTest::qWait(30);
    const QPixmap picture = widget.grab();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return picture.save(path) ? path : QString();
}

} // namespace tapegrove::testkit
