#include "archive/recording_mode.h"

#include "base/number_text.h"

namespace tapegrove {

QString RecordingMode::name() const
{
    switch (m_code) {
        case 0:
            return QStringLiteral("MT1");
        case 1:
            return QStringLiteral("MT2");
        case 5:
            return QStringLiteral("MTP");
        default:
            return QStringLiteral("Não suportado (") + integerText(m_code) + QLatin1Char(')');
    }
}

} // namespace tapegrove
