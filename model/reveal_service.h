#pragma once

#include <QString>

namespace tapegrove {

// Shows a file or folder in the desktop's file manager.
class RevealService {
public:
    virtual ~RevealService() = default;
    virtual void reveal(const QString& path) = 0;
};

} // namespace tapegrove
