#include "model/job_worker.h"

#include "model/job_status.h"

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace tapegrove {

JobWorker::~JobWorker()
{
    if (m_done.valid()) {
        m_status->cancellation()->cancel();
        m_done.wait();
    }
}

void JobWorker::wait()
{
    if (m_done.valid())
        m_done.wait();
}

void JobWorker::start(QObject& receiver, JobStatus& status, Work work, Failure failure)
{
    wait();
    m_status = &status;
    auto done = std::make_shared<std::promise<void>>();
    m_done = done->get_future();
    QObject* context = &receiver;
    JobStatus* target = &status;
    QThreadPool::globalInstance()->start(
        QRunnable::create([context, target, done, work = std::move(work), failure = std::move(failure)] {
            const auto post = [context](auto function) {
                QMetaObject::invokeMethod(context, std::move(function), Qt::QueuedConnection);
            };
            Ending ending;
            try {
                ending = work([&](const QString& text) { post([target, text] { target->setStatus(text); }); },
                              [&](double fraction) { post([target, fraction] { target->setProgress(fraction); }); });
            } catch (const std::exception& error) {
                ending = failure(QStringLiteral("ERRO — ") + QString::fromLocal8Bit(error.what()));
            }
            post([target, ending = std::move(ending)] { ending(*target); });
            done->set_value();
        }));
}

} // namespace tapegrove
