#include "testing/message_capture.h"

#include <mutex>

namespace tapegrove::testkit {

namespace {

std::mutex g_mutex;
QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    const std::lock_guard lock(g_mutex);
    g_messages.append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message);
}

} // namespace

MessageCapture::MessageCapture()
{
    {
        const std::lock_guard lock(g_mutex);
        g_messages.clear();
    }
    m_previous = qInstallMessageHandler(collect);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList MessageCapture::messages() const
{
    const std::lock_guard lock(g_mutex);
    return g_messages;
}

QStringList MessageCapture::matching(const QString& text) const
{
    return messages().filter(text);
}

} // namespace tapegrove::testkit
