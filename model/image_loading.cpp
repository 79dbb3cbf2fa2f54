// Loading images into the song list: the main-thread side.
#include "model/tapegrove_model.h"

#include "model/model_text.h"
#include "playback/preview_player.h"

#include <QFileInfo>
#include <QRunnable>
#include <QSettings>
#include <QThreadPool>

#include <exception>
#include <future>
#include <memory>

namespace tapegrove {

namespace {

const char* const kOnlyImages = "Somente imagens IBP/IBQ ou ISO (IsoBuster) ou VSIMG (Ler CD) são aceitas.";
const char* const kReadingImages = "Lendo imagens…";

} // namespace

void TapegroveModel::openImages()
{
    m_previewPlayer->stop();
    OpenPanelOptions options;
    options.title = ModelText::text("Selecionar imagens Roland");
    options.message = ModelText::text("Selecione CD.ibp ou CD.ibq. Mantenha cada par na mesma pasta.");
    options.extensions = {QStringLiteral("ibp"), QStringLiteral("ibq"), QStringLiteral("vsimg"), QStringLiteral("iso"),
                          QStringLiteral("cue")};
    options.multipleFiles = true;
    options.foldersOnly = false;
    if (const std::optional<QStringList> chosen = m_panels->open(options))
        load(*chosen);
}

QStringList TapegroveModel::recentImages() const
{
    return QSettings().value(QLatin1String(recentKey)).toStringList();
}

void TapegroveModel::reopenRecent()
{
    QStringList existing;
    for (const QString& path : recentImages()) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    if (!existing.isEmpty())
        load(existing);
}

void TapegroveModel::forgetRecent()
{
    QSettings().remove(QLatin1String(recentKey));
    emit recentImagesChanged();
}

void TapegroveModel::load(const QStringList& paths)
{
    const QStringList accepted = ImageLoader::acceptedPaths(paths);
    if (accepted.isEmpty() || m_busy) {
        if (!paths.isEmpty())
            appendLog(ModelText::text(kOnlyImages));
        return;
    }
    m_previewPlayer->stop();

    const QStringList files = ImageLoader::dataFiles(accepted);
    QStringList recent = files;
    for (const QString& old : recentImages()) {
        if (!recent.contains(old))
            recent.append(old);
    }
    QSettings().setValue(QLatin1String(recentKey), recent.mid(0, kMaxRecentImages));
    emit recentImagesChanged();

    setBusy(true);
    setStatus(ModelText::text(kReadingImages));
    setProgress(0);

    LoadRequest request;
    request.paths = files;
    for (const ProjectChoice& entry : m_choices)
        request.knownDigests.insert(entry.image->digest());
    request.pending = m_pendingVolumes;

    // The worker reaches the model only through queued calls; the model's
    // destructor waits for it, so those calls never target a dead object.
    auto done = std::make_shared<std::promise<void>>();
    m_loading = done->get_future();
    TapegroveModel* model = this;
    QThreadPool::globalInstance()->start(QRunnable::create([model, done, request = std::move(request)]() mutable {
        const auto post = [model](auto function) {
            QMetaObject::invokeMethod(model, std::move(function), Qt::QueuedConnection);
        };
        const PendingVolumes pendingBefore = request.pending;
        LoadOutcome outcome;
        try {
            outcome = ImageLoader::run(
                std::move(request), [&](double fraction) { post([model, fraction] { model->setProgress(fraction); }); },
                [&](const QString& text) { post([model, text] { model->setStatus(text); }); });
        } catch (const std::exception& error) {
            // Each file's own failures are caught inside; this is running out
            // of memory or the like. The model must not stay busy for ever.
            outcome =
                LoadOutcome{pendingBefore, {}, {}, {QStringLiteral("ERRO — ") + QString::fromLocal8Bit(error.what())}};
        }
        post([model, outcome = std::move(outcome)]() mutable { model->finishLoad(std::move(outcome)); });
        done->set_value();
    }));
}

void TapegroveModel::finishLoad(LoadOutcome outcome)
{
    m_pendingVolumes = std::move(outcome.stillPending);

    ChoiceList choices = m_choices;
    if (!outcome.consumed.empty()) {
        // Songs listed from a single disc of a backup that is now joined.
        std::erase_if(choices,
                      [&](const ProjectChoice& entry) { return outcome.consumed.count(entry.image->url()) > 0; });
    }
    std::set<QString> seen;
    for (const ProjectChoice& entry : choices)
        seen.insert(fingerprint(entry.project));
    std::int64_t skipped = 0;
    for (ProjectChoice& result : outcome.results) {
        if (!seen.insert(fingerprint(result.project)).second) {
            ++skipped;
            continue;
        }
        choices.push_back(std::move(result));
    }
    if (skipped > 0)
        outcome.messages.append(
            ModelText::withCount("%lld música(s) repetida(s) ignorada(s) (mesmo conteúdo em outro CD).", skipped));
    setChoices(std::move(choices));
    appendLog(outcome.messages.join(QLatin1Char('\n')));

    if (m_pendingSelection && indexOf(*m_pendingSelection))
        setSelectedProject(m_pendingSelection);
    m_pendingSelection.reset();
    if (!m_selectedProject || !indexOf(*m_selectedProject))
        selectFirst();

    setBusy(false);
    setProgress(1.0);
    setStatus(ModelText::withCount("%lld projeto(s) disponível(is).", static_cast<std::int64_t>(m_choices.size())));
}

} // namespace tapegrove
