#pragma once

#include "model/image_loader.h"
#include "model/model_part.h"
#include "model/project_choice.h"

#include <QString>
#include <QStringList>

#include <future>
#include <optional>

namespace tapegrove {

// The song list: the opened images and their songs, the selection, the
// loading of images in the background, the recent images and the list
// operations (remove, de-duplicate, rename).
class SongLibrary : public ModelPart {
public:
    explicit SongLibrary(TapegroveModel& model) : ModelPart(model) {}
    // Waits for a running loader; what it posts afterwards goes nowhere.
    ~SongLibrary();

    const ChoiceList& choices() const { return m_choices; }
    const std::optional<QString>& selectedProject() const { return m_selectedProject; }
    const PendingVolumes& pendingVolumes() const { return m_pendingVolumes; }
    const std::optional<QString>& pendingSelection() const { return m_pendingSelection; }
    // The selected song's entry, valid until the list changes; null when
    // nothing (valid) is selected.
    const ProjectChoice* choice() const;
    std::optional<std::size_t> indexOf(const QString& id) const;

    void setChoices(ChoiceList value);
    void setSelectedProject(std::optional<QString> value);
    // The song to select once the loading that runs now has finished.
    void setPendingSelection(std::optional<QString> id) { m_pendingSelection = std::move(id); }

    void openImages();
    void load(const QStringList& paths);
    QStringList recentImages() const;
    void reopenRecent();
    void forgetRecent();

    void removeProject(const QString& id);
    void removeDuplicates();
    void renameSong(const QString& id, const QString& name);
    // Applies the stored names to the listed song again and marks the session changed.
    void reapplyNames(const QString& id);
    // Empties the list, the selection and the discs waiting for their set.
    void clear();

    static QString fingerprint(const MusicProject& project);

private:
    void finishLoad(LoadOutcome outcome);
    void selectFirst();

    ChoiceList m_choices;
    std::optional<QString> m_selectedProject;
    PendingVolumes m_pendingVolumes;
    std::optional<QString> m_pendingSelection;
    std::future<void> m_loading; // the running image loader, if any
};

} // namespace tapegrove
