// Saving and opening session files.
#include "model/tapegrove_model.h"

#include "base/atomic_file.h"
#include "base/errors.h"
#include "model/group_store.h"
#include "model/model_text.h"
#include "model/name_store.h"
#include "model/store_file.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace tapegrove {

namespace {

QString sessionExtensionText()
{
    return QString::fromLatin1(TapegroveModel::sessionExtension);
}

} // namespace

void TapegroveModel::saveSession(bool askForFile)
{
    rememberMixerState();
    storeGroups();
    if (m_choices.empty()) {
        setStatus(ModelText::text("Nada para salvar: a lista está vazia."));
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
        const std::optional<ProjectChoice> selected = choice();
        options.proposedName = (selected ? selected->project.name : ModelText::text("Sessão VS")) + QLatin1Char('.')
                               + sessionExtensionText();
        options.folder = m_abletonDestination ? *m_abletonDestination : m_destination.value_or(QString());
        const std::optional<QString> chosen = m_panels->save(options);
        if (!chosen || chosen->isEmpty())
            return;
        target = *chosen;
    }

    std::set<QString> listed;
    for (const ProjectChoice& entry : m_choices)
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
    for (const ProjectChoice& entry : m_choices) {
        const QStringList files =
            entry.image->volumes().isEmpty() ? QStringList{entry.image->url()} : entry.image->volumes();
        for (const QString& file : files) {
            if (!session.images.contains(file))
                session.images.append(file);
        }
    }
    session.selected = m_selectedProject;
    session.destination = m_destination;
    session.abletonDestination = m_abletonDestination;
    session.joinStereo = m_joinStereo;
    session.mixers.emplace();
    for (const auto& [id, state] : m_mixerStates) {
        if (listed.count(id) && state.valid())
            session.mixers->emplace(id, state);
    }

    const QByteArray bytes = QJsonDocument(toJson(session)).toJson(QJsonDocument::Indented);
    try {
        writeAtomically(target, bytes);
    } catch (const ArchiveError& error) {
        appendLog(ModelText::text("ERRO ao salvar a sessão: ") + error.message());
        return;
    }
    setSessionURL(target);
    setSessionDirty(false);
    setStatus(ModelText::text("Sessão salva: ") + QFileInfo(target).fileName());
    appendLog(ModelText::text("Sessão salva: ") + target);
}

void TapegroveModel::openSession()
{
    OpenPanelOptions options;
    options.title = ModelText::text("Abrir sessão");
    options.extensions = {sessionExtensionText()};
    const std::optional<QStringList> chosen = m_panels->open(options);
    if (chosen && !chosen->isEmpty())
        openSession(chosen->front());
}

void TapegroveModel::openSession(const QString& path)
{
    if (m_busy)
        return;
    SessionFile session;
    try {
        session = sessionFileFromJson(StoreFile::readExisting(path));
    } catch (const ArchiveError& error) {
        appendLog(ModelText::text("ERRO ao abrir a sessão: ") + error.message());
        return;
    }

    for (const auto& [id, groups] : session.groups)
        GroupStore::save(groups, id);
    std::map<QString, SavedNames> names = NameStore::loadAll();
    for (const auto& [id, saved] : session.names)
        names[id] = saved;
    for (const auto& [id, saved] : names)
        NameStore::save(saved, id);

    // Folders from a file are used only when they are folders that exist here.
    QStringList skippedFolders;
    const auto applyFolder = [&](const std::optional<QString>& folder, void (TapegroveModel::*setter)(OptionalText)) {
        if (!folder)
            return;
        const QFileInfo info(*folder);
        if (info.isAbsolute() && info.isDir())
            (this->*setter)(*folder);
        else
            skippedFolders.append(*folder);
    };
    applyFolder(session.destination, &TapegroveModel::setDestination);
    applyFolder(session.abletonDestination, &TapegroveModel::setAbletonDestination);
    if (session.joinStereo)
        setJoinStereo(*session.joinStereo);

    QStringList existing;
    QStringList missing;
    for (const QString& image : session.images)
        (QFileInfo::exists(image) ? existing : missing).append(image);

    clearAll();
    restoreMixerStates(session);
    if (!missing.isEmpty()) {
        QStringList lines;
        for (const QString& image : missing)
            lines.append(QStringLiteral("  ") + image);
        setLog(m_log + ModelText::text("Imagens não encontradas (HD desconectado?):\n") + lines.join(QLatin1Char('\n'))
               + QLatin1Char('\n'));
    }
    for (const QString& folder : skippedFolders)
        appendLog(ModelText::text("Pasta da sessão ignorada (não é uma pasta existente): ") + folder);
    m_pendingSelection = session.selected;
    setSessionURL(path);
    setSessionDirty(false);
    load(existing);
    appendLog(ModelText::text("Sessão aberta: ") + path);
}

void TapegroveModel::restoreMixerStates(const SessionFile& session)
{
    MixerStateMap states;
    if (session.mixers) {
        for (const auto& [id, state] : *session.mixers) {
            if (state.valid())
                states.emplace(id, state);
        }
    }
    setMixerStates(std::move(states));
}

} // namespace tapegrove
