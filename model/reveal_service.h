#pragma once

#include <QString>

namespace tapegrove {

// Shows a file or folder in the desktop's file manager. The window supplies
// the real one; tests record what would have been shown.
class RevealService {
public:
    virtual ~RevealService();
    virtual void reveal(const QString& path) = 0;
};

} // namespace tapegrove
