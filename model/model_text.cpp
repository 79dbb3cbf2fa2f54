#include "model/model_text.h"

#include "base/number_text.h"

#include <QCoreApplication>

namespace tapegrove {

QString ModelText::text(const char* utf8Key)
{
    return QCoreApplication::translate("TapegroveModel", utf8Key);
}

QString ModelText::withCount(const char* utf8Key, std::int64_t count)
{
    return text(utf8Key).replace(QLatin1String("%lld"), integerText(count));
}

} // namespace tapegrove
