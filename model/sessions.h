#pragma once

#include "model/model_part.h"

#include <QString>

#include <optional>

namespace tapegrove {

// Session files: saving and opening them, the open file and whether the
// model holds edits that file does not have yet.
class Sessions : public ModelPart {
public:
    explicit Sessions(TapegroveModel& model) : ModelPart(model) {}

    const std::optional<QString>& sessionURL() const { return m_sessionURL; }
    bool sessionDirty() const { return m_sessionDirty; }

    void setSessionURL(std::optional<QString> value);
    void setSessionDirty(bool value);

    // Asks for a file when `askForFile` or when no session file is open yet.
    void saveSession(bool askForFile);
    void openSession();
    void openSession(const QString& path);

private:
    std::optional<QString> m_sessionURL;
    bool m_sessionDirty = false;
};

} // namespace tapegrove
