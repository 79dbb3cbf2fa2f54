#pragma once

#include "model/file_panel.h"

#include <deque>
#include <vector>

namespace tapegrove::testkit {

// File panels answered from a script: each call takes the next answer (the
// user cancels when the script is empty) and records what it showed.
class FakeFilePanel : public FilePanel {
public:
    std::vector<OpenPanelOptions> shown;
    std::vector<SavePanelOptions> savesShown;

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

    // The next save panel answers `path`; without one it is cancelled.
    void willSaveAs(const QString& path) { m_saveAnswers.push_back(path); }

    std::optional<QString> save(const SavePanelOptions& options) override
    {
        savesShown.push_back(options);
        if (m_saveAnswers.empty())
            return std::nullopt;
        const QString path = m_saveAnswers.front();
        m_saveAnswers.pop_front();
        return path;
    }

private:
    struct Answer {
        QStringList paths;
        bool cancelled = false;
    };
    std::deque<Answer> m_answers;
    std::deque<QString> m_saveAnswers;
};

} // namespace tapegrove::testkit
