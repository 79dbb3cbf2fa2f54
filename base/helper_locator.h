#pragma once

#include <QString>

namespace tapegrove {

// Finds the helper programs that ship with the application, relative to the
// application's own folder and never through PATH: the helper runs with
// administrator rights, so it must be the one installed beside us.
namespace HelperLocator {

// discreader for the running application (QCoreApplication's folder).
QString discreader();

// discreader for an application in `applicationFolder`: installed,
// <folder>/../libexec/tapegrove/discreader; in the build tree (the
// application in <build>/<subfolder>), <build>/discreader/discreader. The
// cleaned absolute path of the first that is an executable file, or "" when
// neither is.
QString discreader(const QString& applicationFolder);

} // namespace HelperLocator
} // namespace tapegrove
