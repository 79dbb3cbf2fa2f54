#include "base/file_name_fit.h"

#include "base/name_text.h"

namespace tapegrove {

QString fitFileName(const QString& head, const QString& tail, qsizetype limit)
{
    return NameText::fitUtf8(head, limit - NameText::utf8Size(tail)) + tail;
}

} // namespace tapegrove
