#include "archive/mix_scene.h"

#include "base/number_text.h"

namespace tapegrove {

QString MixScene::title() const
{
    if (index == 0)
        return QStringLiteral("Mix ao salvar");
    return QStringLiteral("Cena ") + integerText(index);
}

QStringList MixScene::trackIDs() const
{
    QStringList ids;
    for (std::size_t t = 0; t < vtracks.size(); ++t)
        ids << integerText(static_cast<std::int64_t>(t + 1)) + QLatin1Char('-') + integerText(vtracks[t]);
    return ids;
}

} // namespace tapegrove
