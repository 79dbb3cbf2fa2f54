#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace tapegrove::testkit {

// Collects what the code under test writes to Qt's message log while it lives
// (warnings of every category included), instead of printing it.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList messages() const;
    // Messages that contain `text`.
    QStringList matching(const QString& text) const;

private:
    QtMessageHandler m_previous;
};

} // namespace tapegrove::testkit
