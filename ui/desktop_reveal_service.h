#pragma once

#include "model/reveal_service.h"

#include <QUrl>

#include <functional>

namespace tapegrove {

// Shows a file or folder in the desktop's file manager through the
// freedesktop FileManager1 D-Bus interface; where no file manager answers,
// opens the folder that holds it instead.
class DesktopRevealService : public RevealService {
public:
    using OpenUrl = std::function<bool(const QUrl&)>;

    // `open` stands in for the desktop's default application (tests record it).
    explicit DesktopRevealService(OpenUrl open = {});

    void reveal(const QString& path) override;

private:
    void openFolder(const QString& path) const;

    OpenUrl m_open;
};

namespace RevealRules {

// The folder opened when no file manager takes the request: the one holding the item.
QString fallbackFolder(const QString& path);

} // namespace RevealRules

} // namespace tapegrove
