#include "model/song_library.h"

#include "model/job_status.h"
#include "model/model_text.h"
#include "model/name_store.h"
#include "model/sessions.h"
#include "playback/preview_player.h"

#include <QFileInfo>
#include <QRunnable>
#include <QSettings>
#include <QThreadPool>

#include <cstdint>
#include <exception>
#include <memory>

namespace tapegrove {

namespace {

const char* const kOnlyImages = "Somente imagens IBP/IBQ ou ISO (IsoBuster) ou VSIMG (Ler CD) são aceitas.";
const char* const kReadingImages = "Lendo imagens…";

// 64-bit FNV-1a; strings carry their length so that field boundaries count.
class Fingerprint {
public:
    void add(std::int64_t value)
    {
        for (int i = 0; i < 8; ++i)
            addByte(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    void add(const QString& text)
    {
        add(static_cast<std::int64_t>(text.size()));
        for (const QChar c : text) {
            addByte(static_cast<std::uint8_t>(c.unicode() & 0xFF));
            addByte(static_cast<std::uint8_t>(c.unicode() >> 8));
        }
    }
    std::int64_t value() const { return static_cast<std::int64_t>(m_hash); }

private:
    void addByte(std::uint8_t byte)
    {
        m_hash ^= byte;
        m_hash *= 0x100000001b3ULL;
    }
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};

} // namespace

SongLibrary::~SongLibrary()
{
    if (m_loading.valid())
        m_loading.wait();
}

const ProjectChoice* SongLibrary::choice() const
{
    const std::optional<std::size_t> index = m_selectedProject ? indexOf(*m_selectedProject) : std::nullopt;
    return index ? &m_choices[*index] : nullptr;
}

std::optional<std::size_t> SongLibrary::indexOf(const QString& id) const
{
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].id() == id)
            return i;
    }
    return std::nullopt;
}

void SongLibrary::setChoices(ChoiceList value)
{
    publish(m_choices, std::move(value), &TapegroveModel::choicesChanged);
}

void SongLibrary::setSelectedProject(std::optional<QString> value)
{
    publish(m_selectedProject, std::move(value), &TapegroveModel::selectedProjectChanged);
}

void SongLibrary::selectFirst()
{
    setSelectedProject(m_choices.empty() ? std::optional<QString>() : std::optional<QString>(m_choices.front().id()));
}

void SongLibrary::openImages()
{
    player().stop();
    OpenPanelOptions options;
    options.title = ModelText::text("Selecionar imagens Roland");
    options.message = ModelText::text("Selecione CD.ibp ou CD.ibq. Mantenha cada par na mesma pasta.");
    options.extensions = {QStringLiteral("ibp"), QStringLiteral("ibq"), QStringLiteral("vsimg"), QStringLiteral("iso"),
                          QStringLiteral("cue")};
    options.multipleFiles = true;
    options.foldersOnly = false;
    if (const std::optional<QStringList> chosen = panels().open(options))
        load(*chosen);
}

QStringList SongLibrary::recentImages() const
{
    return QSettings().value(QLatin1String(TapegroveModel::recentKey)).toStringList();
}

void SongLibrary::reopenRecent()
{
    QStringList existing;
    for (const QString& path : recentImages()) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    if (!existing.isEmpty())
        load(existing);
}

void SongLibrary::forgetRecent()
{
    QSettings().remove(QLatin1String(TapegroveModel::recentKey));
    changed(&TapegroveModel::recentImagesChanged);
}

void SongLibrary::load(const QStringList& paths)
{
    JobStatus& job = jobStatus();
    const QStringList accepted = ImageLoader::acceptedPaths(paths);
    if (accepted.isEmpty() || job.busy()) {
        if (!paths.isEmpty())
            job.appendLog(ModelText::text(kOnlyImages));
        return;
    }
    player().stop();

    const QStringList files = ImageLoader::dataFiles(accepted);
    QStringList recent = files;
    for (const QString& old : recentImages()) {
        if (!recent.contains(old))
            recent.append(old);
    }
    QSettings().setValue(QLatin1String(TapegroveModel::recentKey), recent.mid(0, TapegroveModel::kMaxRecentImages));
    changed(&TapegroveModel::recentImagesChanged);

    job.setBusy(true);
    job.setStatus(ModelText::text(kReadingImages));
    job.setProgress(0);

    LoadRequest request;
    request.paths = files;
    for (const ProjectChoice& entry : m_choices)
        request.knownDigests.insert(entry.image->digest());
    request.pending = m_pendingVolumes;

    // The worker reaches the model only through queued calls; this part's
    // destructor waits for it, so those calls never target a dead object.
    auto done = std::make_shared<std::promise<void>>();
    m_loading = done->get_future();
    QObject* context = &model();
    SongLibrary* library = this;
    QThreadPool::globalInstance()->start(
        QRunnable::create([context, library, done, request = std::move(request)]() mutable {
            const auto post = [context](auto function) {
                QMetaObject::invokeMethod(context, std::move(function), Qt::QueuedConnection);
            };
            const PendingVolumes pendingBefore = request.pending;
            LoadOutcome outcome;
            try {
                outcome = ImageLoader::run(
                    std::move(request),
                    [&](double fraction) { post([library, fraction] { library->jobStatus().setProgress(fraction); }); },
                    [&](const QString& text) { post([library, text] { library->jobStatus().setStatus(text); }); });
            } catch (const std::exception& error) {
                // Each file's own failures are caught inside; this is running out
                // of memory or the like. The model must not stay busy for ever.
                outcome = LoadOutcome{
                    pendingBefore, {}, {}, {QStringLiteral("ERRO — ") + QString::fromLocal8Bit(error.what())}};
            }
            post([library, outcome = std::move(outcome)]() mutable { library->finishLoad(std::move(outcome)); });
            done->set_value();
        }));
}

void SongLibrary::finishLoad(LoadOutcome outcome)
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
    JobStatus& job = jobStatus();
    job.appendLog(outcome.messages.join(QLatin1Char('\n')));

    if (m_pendingSelection && indexOf(*m_pendingSelection))
        setSelectedProject(m_pendingSelection);
    m_pendingSelection.reset();
    if (!m_selectedProject || !indexOf(*m_selectedProject))
        selectFirst();

    job.setBusy(false);
    job.setProgress(1.0);
    job.setStatus(ModelText::withCount("%lld projeto(s) disponível(is).", static_cast<std::int64_t>(m_choices.size())));
}

void SongLibrary::removeProject(const QString& id)
{
    if (jobStatus().busy())
        return;
    const bool selected = m_selectedProject == id;
    if (selected)
        player().stop();
    ChoiceList choices = m_choices;
    std::erase_if(choices, [&](const ProjectChoice& entry) { return entry.id() == id; });
    setChoices(std::move(choices));
    if (selected)
        selectFirst();
    jobStatus().setStatus(
        ModelText::withCount("%lld projeto(s) na lista.", static_cast<std::int64_t>(m_choices.size())));
}

void SongLibrary::removeDuplicates()
{
    if (jobStatus().busy())
        return;
    std::set<QString> seen;
    ChoiceList kept;
    std::int64_t removed = 0;
    for (const ProjectChoice& entry : m_choices) {
        if (seen.insert(fingerprint(entry.project)).second)
            kept.push_back(entry);
        else
            ++removed;
    }
    setChoices(std::move(kept));
    if (m_selectedProject && !indexOf(*m_selectedProject))
        selectFirst();
    jobStatus().setStatus(removed > 0 ? ModelText::withCount("%lld música(s) repetida(s) removida(s).", removed)
                                      : ModelText::text("Nenhuma música repetida."));
}

void SongLibrary::renameSong(const QString& id, const QString& name)
{
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return;
    SavedNames names = NameStore::load(id);
    const QString trimmed = name.trimmed();
    const bool recorderName = trimmed == m_choices[*index].project.vsName;
    names.song = trimmed.isEmpty() || recorderName ? std::nullopt : std::optional<QString>(trimmed);
    NameStore::save(names, id);
    reapplyNames(id);
}

void SongLibrary::reapplyNames(const QString& id)
{
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return;
    // Rebuilt from the store, the entry shows what will come back on the next
    // load; a write that failed leaves the names as they were.
    MusicProject renamed = NameStore::apply(m_choices[*index].project);
    if (!(renamed == m_choices[*index].project)) {
        m_choices[*index].project = std::move(renamed);
        changed(&TapegroveModel::choicesChanged);
    }
    sessions().setSessionDirty(true);
}

void SongLibrary::clear()
{
    setChoices({});
    setSelectedProject(std::nullopt);
    m_pendingVolumes.clear();
}

QString SongLibrary::fingerprint(const MusicProject& project)
{
    Fingerprint hash;
    hash.add(project.vsName.isEmpty() ? project.name : project.vsName);
    hash.add(project.mode);
    hash.add(project.sampleRate);
    for (const AudioTrack& track : project.tracks) {
        hash.add(track.id());
        for (const AudioEvent& event : track.events) {
            hash.add(event.start);
            hash.add(event.end);
            hash.add(event.offset);
            hash.add(event.take);
        }
    }
    return QString::number(hash.value());
}

} // namespace tapegrove
