#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tapegrove {

// The one error of the reading and writing code. Its message is Portuguese and
// ready to show as it stands.
class ArchiveError : public std::exception {
public:
    explicit ArchiveError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

    static ArchiveError invalid(QString message) { return ArchiveError(std::move(message)); }

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A stop asked for by the user; callers treat it as a stop, not a failure.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Throws ArchiveError(message) unless the condition holds. The message is only
// built into a QString on failure.
inline void require(bool condition, const char* utf8Message)
{
    if (!condition)
        throw ArchiveError(QString::fromUtf8(utf8Message));
}

inline void require(bool condition, const QString& message)
{
    if (!condition)
        throw ArchiveError(message);
}

} // namespace tapegrove
