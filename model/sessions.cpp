#include "model/sessions.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/file_name_fit.h"
#include "model/group_store.h"
#include "model/job_status.h"
#include "model/mixer_wiring.h"
#include "model/model_text.h"
#include "model/name_store.h"
#include "model/selected_song.h"
#include "model/session_file.h"
#include "model/song_library.h"
#include "model/store_file.h"
#include "render/safe_title.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <set>

namespace tapegrove {

namespace {

QString sessionExtensionText()
{
    return QString::fromLatin1(TapegroveModel::sessionExtension);
}

} // namespace

void Sessions::setSessionURL(std::optional<QString> value)
{
    publish(m_sessionURL, std::move(value), &TapegroveModel::sessionURLChanged);
}

void Sessions::setSessionDirty(bool value)
{
    publish(m_sessionDirty, value, &TapegroveModel::sessionDirtyChanged);
}

void Sessions::saveSession(bool askForFile)
{
    mixerWiring().rememberMixerState();
    selectedSong().storeGroups();
    const ChoiceList& choices = library().choices();
    if (choices.empty()) {
        jobStatus().setStatus(ModelText::text("Nada para salvar: a lista está vazia."));
        return;
    }

    QString target;
    if (!askForFile && m_sessionURL) {
        target = *m_sessionURL;
    } else {
        SavePanelOptions options;
        options.title = ModelText::text("Salvar sessão");
        options.message = ModelText::text("Guarda as imagens abertas, os grupos, os nomes e as pastas escolhidas.");
        options.extensions = {sessionExtensionText()};
        // Cleaned as an exported project's name is, so that a title such as
        // AC/DC proposes a file, not a folder.
        const ProjectChoice* selected = library().choice();
        options.proposedName =
            fitFileName(selected ? AudioExporter::safeTitle(selected->project.name) : ModelText::text("Sessão VS"),
                        QLatin1Char('.') + sessionExtensionText());
        options.folder =
            model().abletonDestination() ? *model().abletonDestination() : model().destination().value_or(QString());
        const std::optional<QString> chosen = panels().save(options);
        if (!chosen || chosen->isEmpty())
            return;
        target = *chosen;
    }

    std::set<QString> listed;
    for (const ProjectChoice& entry : choices)
        listed.insert(entry.id());
    SessionFile session;
    for (auto& [id, groups] : GroupStore::loadAll()) {
        if (listed.count(id))
            session.groups.emplace(id, std::move(groups));
    }
    for (auto& [id, names] : NameStore::loadAll()) {
        if (listed.count(id))
            session.names.emplace(id, std::move(names));
    }
    // Every disc of a joined backup, so that reopening joins it again.
    for (const ProjectChoice& entry : choices) {
        const QStringList files =
            entry.image->volumes().isEmpty() ? QStringList{entry.image->url()} : entry.image->volumes();
        for (const QString& file : files) {
            if (!session.images.contains(file))
                session.images.append(file);
        }
    }
    session.selected = library().selectedProject();
    session.destination = model().destination();
    session.abletonDestination = model().abletonDestination();
    session.joinStereo = model().joinStereo();
    session.mixers.emplace();
    for (const auto& [id, state] : mixerWiring().mixerStates()) {
        if (listed.count(id) && state.valid())
            session.mixers->emplace(id, state);
    }

    const QByteArray bytes = QJsonDocument(toJson(session)).toJson(QJsonDocument::Indented);
    try {
        writeAtomically(target, bytes);
    } catch (const ArchiveError& error) {
        // On the status line too: the log alone goes unseen by whoever just saved.
        const QString message = ModelText::text("ERRO ao salvar a sessão: ") + error.message();
        jobStatus().setStatus(message);
        jobStatus().appendLog(message);
        return;
    }
    setSessionURL(target);
    setSessionDirty(false);
    jobStatus().setStatus(ModelText::text("Sessão salva: ") + QFileInfo(target).fileName());
    jobStatus().appendLog(ModelText::text("Sessão salva: ") + target);
}

void Sessions::openSession()
{
    OpenPanelOptions options;
    options.title = ModelText::text("Abrir sessão");
    options.extensions = {sessionExtensionText()};
    const std::optional<QStringList> chosen = panels().open(options);
    if (chosen && !chosen->isEmpty())
        openSession(chosen->front());
}

void Sessions::openSession(const QString& path)
{
    JobStatus& job = jobStatus();
    if (job.busy())
        return;
    SessionFile session;
    try {
        session = sessionFileFromJson(StoreFile::readExisting(path));
    } catch (const ArchiveError& error) {
        job.appendLog(ModelText::text("ERRO ao abrir a sessão: ") + error.message());
        return;
    }

    // One write per store, whatever the number of songs: the session's
    // entries replace those of the same songs, the others stay.
    GroupStore::saveAll(session.groups);
    NameStore::saveAll(session.names);

    // Folders from a file are used only when they are folders that exist here.
    QStringList skippedFolders;
    TapegroveModel& owner = model();
    const auto applyFolder = [&](const std::optional<QString>& folder, void (TapegroveModel::*setter)(OptionalText)) {
        if (!folder)
            return;
        const QFileInfo info(*folder);
        if (info.isAbsolute() && info.isDir())
            (owner.*setter)(*folder);
        else
            skippedFolders.append(*folder);
    };
    applyFolder(session.destination, &TapegroveModel::setDestination);
    applyFolder(session.abletonDestination, &TapegroveModel::setAbletonDestination);
    if (session.joinStereo)
        owner.setJoinStereo(*session.joinStereo);

    QStringList existing;
    QStringList missing;
    for (const QString& image : session.images)
        (QFileInfo::exists(image) ? existing : missing).append(image);

    owner.clearAll();
    mixerWiring().restoreMixerStates(session);
    if (!missing.isEmpty()) {
        QStringList lines;
        for (const QString& image : missing)
            lines.append(QStringLiteral("  ") + image);
        job.appendLog(ModelText::text("Imagens não encontradas (HD desconectado?):\n") + lines.join(QLatin1Char('\n')));
    }
    for (const QString& folder : skippedFolders)
        job.appendLog(ModelText::text("Pasta da sessão ignorada (não é uma pasta existente): ") + folder);
    library().setPendingSelection(session.selected);
    setSessionURL(path);
    setSessionDirty(false);
    library().load(existing);
    job.appendLog(ModelText::text("Sessão aberta: ") + path);
}

} // namespace tapegrove
