#pragma once

#include <QString>

namespace tapegrove::AppFoldersStandIn {

// The program's per-user data folder (created on demand).
QString data();

} // namespace tapegrove::AppFoldersStandIn
