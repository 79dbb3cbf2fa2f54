// Reads the input as a session file: decoding must either throw ArchiveError
// or give a session that encodes back to itself; mixer states of any shape
// must be judged by valid() without faults.
#include "base/errors.h"
#include "model/session_file.h"

#include <QJsonDocument>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!document.isObject())
        return 0;
    tapegrove::SessionFile session;
    try {
        session = tapegrove::sessionFileFromJson(document.object());
    } catch (const tapegrove::ArchiveError&) {
        return 0;
    }
    if (session.mixers) {
        for (const auto& [id, state] : *session.mixers)
            (void)state.valid();
    }
    if (!(tapegrove::sessionFileFromJson(tapegrove::toJson(session)) == session))
        __builtin_trap();
    return 0;
}
