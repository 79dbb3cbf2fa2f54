#pragma once

#include "model/file_panel.h"

#include <deque>
#include <vector>

namespace tapegrove::testing {

// File panels answered from a script: each call takes the next answer (the
// user cancels when the script is empty) and records what it showed.
class FakeFilePanel : public FilePanel {
public:
    std::vector<OpenPanelOptions> shown;

    void willChoose(const QStringList& paths) { m_answers.push_back({paths, false}); }
    void willCancel() { m_answers.push_back({{}, true}); }

    std::optional<QStringList> open(const OpenPanelOptions& options) override
    {
        shown.push_back(options);
        if (m_answers.empty())
            return std::nullopt;
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        if (answer.cancelled)
            return std::nullopt;
        return answer.paths;
    }

private:
    struct Answer {
        QStringList paths;
        bool cancelled = false;
    };
    std::deque<Answer> m_answers;
};

} // namespace tapegrove::testing
