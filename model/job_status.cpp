#include "model/job_status.h"

#include "model/model_text.h"

namespace tapegrove {

JobStatus::JobStatus(TapegroveModel& model)
    : ModelPart(model), m_status(ModelText::text("Selecione as imagens dos seus backups."))
{}

void JobStatus::setBusy(bool value)
{
    publish(m_busy, value, &TapegroveModel::busyChanged);
}

void JobStatus::setProgress(double value)
{
    publish(m_progress, value, &TapegroveModel::progressChanged);
}

void JobStatus::setStatus(QString value)
{
    publish(m_status, std::move(value), &TapegroveModel::statusChanged);
}

void JobStatus::appendLog(const QString& text)
{
    m_log += text;
    m_log += QLatin1Char('\n');
    changed(&TapegroveModel::logChanged);
}

void JobStatus::clearLog()
{
    if (m_log.isEmpty())
        return;
    m_log.clear();
    ++m_logResets;
    changed(&TapegroveModel::logChanged);
}

void JobStatus::setLastExport(std::optional<QString> value)
{
    publish(m_lastExport, std::move(value), &TapegroveModel::lastExportChanged);
}

void JobStatus::setLastLiveSet(std::optional<QString> value)
{
    publish(m_lastLiveSet, std::move(value), &TapegroveModel::lastLiveSetChanged);
}

} // namespace tapegrove
