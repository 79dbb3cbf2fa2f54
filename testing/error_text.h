#pragma once

#include "base/errors.h"

#include <QString>

namespace tapegrove::testkit {

// The message of the ArchiveError that `call` throws, or "" when it returns.
// Lets a table of cases state the expected Portuguese text beside the input.
template <class Call>
QString errorOf(Call&& call)
{
    try {
        call();
    } catch (const ArchiveError& error) {
        return error.message();
    }
    return {};
}

} // namespace tapegrove::testkit
