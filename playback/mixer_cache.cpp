#include "playback/mixer_cache.h"

#include "archive/background_sha256.h"
#include "base/app_folders.h"
#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/regular_file.h"
#include "base/sha256.h"
#include "render/render_scratch.h"
#include "render/track_decoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace tapegrove {

static_assert(std::endian::native == std::endian::little, "the cache files hold little-endian floats as read");

namespace {

// The longest V-Track the cache takes: a day of audio at the highest rate.
// Anything longer comes from damaged event data, not from a recording.
constexpr std::int64_t kMaxFrames = std::int64_t{48000} * 60 * 60 * 24;

QString jsonString(const QString& text)
{
    QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}

// A sidecar is a few hundred bytes; anything far larger is not ours.
constexpr std::int64_t kSidecarLimit = 64 * 1024;

QByteArray readSidecar(const QString& path)
{
    return RegularFile(path).readAll(kSidecarLimit);
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

QByteArray toJson(const MixerCacheEntry& e)
{
    const QString json =
        QStringLiteral(
            "{\"version\":%1,\"key\":%2,\"sourceDigest\":%3,\"projectID\":%4,\"trackID\":%5,"
            "\"sampleRate\":%6,\"origin\":%7,\"frames\":%8,\"pcmSHA256\":%9}")
            .arg(e.version)
            .arg(jsonString(e.key), jsonString(e.sourceDigest), jsonString(e.projectID), jsonString(e.trackID))
            .arg(e.sampleRate)
            .arg(e.origin)
            .arg(e.frames)
            .arg(jsonString(e.pcmSHA256));
    return json.toUtf8();
}

MixerCacheEntry mixerCacheEntryFromJson(const QByteArray& json)
{
    const char* const bad = "Registro do cache do mixer inválido.";
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    require(error.error == QJsonParseError::NoError && document.isObject(), bad);
    const QJsonObject object = document.object();
    const auto integer = [&](const char* name) {
        const QJsonValue value = object.value(QLatin1String(name));
        require(value.isDouble(), bad);
        const double number = value.toDouble();
        require(std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15, bad);
        return value.toInteger();
    };
    const auto string = [&](const char* name) {
        const QJsonValue value = object.value(QLatin1String(name));
        require(value.isString(), bad);
        return value.toString();
    };
    MixerCacheEntry entry;
    entry.version = integer("version");
    entry.key = string("key");
    entry.sourceDigest = string("sourceDigest");
    entry.projectID = string("projectID");
    entry.trackID = string("trackID");
    entry.sampleRate = integer("sampleRate");
    entry.origin = integer("origin");
    entry.frames = integer("frames");
    entry.pcmSHA256 = string("pcmSHA256");
    return entry;
}

CachedMixAudio::CachedMixAudio(MixerCacheEntry entry, std::shared_ptr<const void> owner, const float* samples,
                               std::int64_t count)
    : m_entry(std::move(entry)), m_owner(std::move(owner)), m_samples(samples), m_count(count)
{}

std::optional<CachedMixAudio> CachedMixAudio::open(const MixerCacheEntry& entry, const QString& path)
{
    std::shared_ptr<const RegularFile> file;
    try {
        file = std::make_shared<const RegularFile>(path);
    } catch (const ArchiveError&) {
        return std::nullopt;
    }
    CachedMixAudio audio(entry, file, nullptr, file->size() / 4);
    audio.m_descriptor = file->descriptor();
    return audio;
}

bool CachedMixAudio::read(std::int64_t start, std::int64_t count, float* out) const
{
    if (count <= 0)
        return true;
    // The part of the block inside the cached stretch; silence around it.
    const std::int64_t first = std::clamp<std::int64_t>(m_entry.origin - start, 0, count);
    const std::int64_t last = std::clamp<std::int64_t>(m_entry.origin + m_count - start, first, count);
    std::fill(out, out + first, 0.0f);
    std::fill(out + last, out + count, 0.0f);
    if (last == first)
        return true;
    const std::int64_t index = start + first - m_entry.origin;
    if (m_samples) {
        std::copy(m_samples + index, m_samples + index + (last - first), out + first);
        return true;
    }
    const std::int64_t wanted = (last - first) * 4;
    if (RegularFile::readAt(m_descriptor, out + first, wanted, index * 4) == wanted)
        return true;
    std::fill(out + first, out + last, 0.0f);
    return false;
}

namespace MixerCache {

QString root()
{
    return AppFolders::cache() + QStringLiteral("/mixcache");
}

QString hash(QByteArrayView bytes)
{
    return hexDigest(Sha256::of(bytes));
}

QString folder(const ArchiveImage& image, const MusicProject& project, const QString& root)
{
    return root + QLatin1Char('/') + hash((image.digest() + QLatin1Char('|') + project.id).toUtf8());
}

QString key(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track)
{
    QByteArray bytes =
        (QStringLiteral("v%1|").arg(kVersion) + image.digest() + QLatin1Char('|') + project.id + QLatin1Char('|')
         + track.id() + QStringLiteral("|%1|%2|").arg(project.sampleRate).arg(project.mode))
            .toUtf8();
    // Sorted keys, compact: {"end":..,"offset":..,"start":..,"take":".."}.
    QJsonArray events;
    for (const AudioEvent& event : track.events)
        events.append(QJsonObject{{QStringLiteral("start"), qint64(event.start)},
                                  {QStringLiteral("end"), qint64(event.end)},
                                  {QStringLiteral("offset"), qint64(event.offset)},
                                  {QStringLiteral("take"), event.take}});
    bytes += QJsonDocument(events).toJson(QJsonDocument::Compact);
    return hash(bytes);
}

namespace {

// The SHA-256 of all the samples, read a chunk at a time; absent when the
// file does not give them all.
std::optional<QString> digestOf(const CachedMixAudio& audio)
{
    constexpr std::int64_t kChunk = 32 * 1024;
    std::vector<float> buffer(static_cast<std::size_t>(std::min(kChunk, audio.sampleCount())));
    Sha256 digest;
    const std::int64_t origin = audio.entry().origin;
    for (std::int64_t done = 0; done < audio.sampleCount();) {
        const std::int64_t n = std::min(kChunk, audio.sampleCount() - done);
        if (!audio.read(origin + done, n, buffer.data()))
            return std::nullopt;
        digest.update(buffer.data(), static_cast<std::size_t>(n) * 4);
        done += n;
    }
    return hexDigest(digest.finish());
}

std::optional<CachedMixAudio> reusable(const QString& base, const MixerCacheEntry& expected)
{
    MixerCacheEntry entry;
    try {
        entry = mixerCacheEntryFromJson(readSidecar(base + QStringLiteral(".json")));
    } catch (const ArchiveError&) {
        return std::nullopt;
    }
    if (entry.version != kVersion || entry.key != expected.key || entry.sourceDigest != expected.sourceDigest
        || entry.projectID != expected.projectID || entry.trackID != expected.trackID
        || entry.sampleRate != expected.sampleRate || entry.origin != expected.origin
        || entry.frames != expected.frames)
        return std::nullopt;
    std::optional<CachedMixAudio> audio = CachedMixAudio::open(entry, base + QStringLiteral(".f32"));
    if (!audio || audio->byteCount() != entry.frames * 4
        || QFileInfo(base + QStringLiteral(".f32")).size() != entry.frames * 4)
        return std::nullopt;
    if (digestOf(*audio) != entry.pcmSHA256)
        return std::nullopt;
    return audio;
}

// Every event's arithmetic stays within 64 bits, its take exists and holds
// the samples it plays, and the V-Track's span fits the cache.
void checkTakes(const MusicProject& project, const AudioTrack& track)
{
    const RecordingMode mode = project.recordingMode();
    for (const AudioEvent& event : track.events) {
        const auto take = project.takes.find(event.take);
        require(take != project.takes.end(), QStringLiteral("Take ausente no mixer: %1.").arg(event.take));
        const std::int64_t capacity = mode.capacity(take->second.size);
        std::int64_t needed = 0;
        const bool overflow = event.offset < 0 || event.end < event.start
                              || __builtin_sub_overflow(event.end, event.start, &needed)
                              || __builtin_add_overflow(needed, event.offset, &needed);
        require(!overflow && needed <= capacity, QStringLiteral("Take incompleto no mixer: %1.").arg(event.take));
    }
}

bool fitsTheCache(const AudioTrack& track)
{
    std::int64_t frames = 0;
    return !__builtin_sub_overflow(track.end(), track.start(), &frames) && frames >= 0 && frames <= kMaxFrames;
}

// Pairs of the same V-Track under another key: superseded once the new pair is in place.
void removeSuperseded(const QString& folder, const MixerCacheEntry& current)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        const QString stem = name.chopped(5);
        if (stem == current.key)
            continue;
        try {
            if (mixerCacheEntryFromJson(readSidecar(dir.filePath(name))).trackID != current.trackID)
                continue;
        } catch (const ArchiveError&) {
            continue;
        }
        // Unlinking leaves the old samples readable to whoever has them open.
        QFile::remove(dir.filePath(stem + QStringLiteral(".f32")));
        QFile::remove(dir.filePath(name));
    }
}

CachedMixAudio rebuild(const ArchiveImage& image, const MusicProject& project, const AudioTrack& track,
                       const QString& folder, const MixerCacheEntry& expected, const std::function<bool()>& cancelled,
                       RenderScratch& scratch)
{
    // The takes first: the damage map also counts missing and short takes,
    // which have messages of their own.
    checkTakes(project, track);
    require(image.damage(project, track).empty(),
            QStringLiteral("A V-Track %1 contém dados danificados; o cache não foi criado.").arg(track.id()));

    const std::int64_t bytes = expected.frames * 4;
    const QStorageInfo storage(folder);
    // The sample file, its sidecar and some room for everything else.
    require(!storage.isValid() || storage.bytesAvailable() < 0 || storage.bytesAvailable() >= bytes + 65536,
            text("Espaço em disco insuficiente para o cache do mixer."));

    const LargeBufferRef memory = scratch.take(static_cast<std::size_t>(bytes));
    const std::span<float> samples(reinterpret_cast<float*>(memory->data()), static_cast<std::size_t>(expected.frames));
    // The digest is taken on a thread of its own while the samples are still
    // being decoded and written: hashing four bytes a sample costs about as
    // much as decoding them.
    BackgroundSha256 digest(memory->data());
    std::int64_t checked = 0;
    TrackDecoder::fill(
        image, project, track, track.start(), expected.frames, samples,
        [&](std::int64_t done) {
            bool finite = true;
            for (; checked < done; ++checked)
                finite &= std::isfinite(samples[static_cast<std::size_t>(checked)]);
            require(finite, "O cache contém amostras inválidas.");
            digest.filled(static_cast<std::size_t>(done) * 4);
        },
        cancelled, &scratch);
    if (cancelled && cancelled())
        throw CancellationError();

    const QByteArrayView pcm(reinterpret_cast<const char*>(samples.data()), bytes);
    MixerCacheEntry entry = expected;
    const QString base = folder + QLatin1Char('/') + entry.key;
    try {
        // Not flushed to the disk: a pair cut short by a power loss fails
        // the sidecar's or the samples' check when it is next read and is
        // made again, so the wait would buy nothing.
        writeAtomically(base + QStringLiteral(".f32"), pcm, Durability::Unflushed);
        entry.pcmSHA256 = hexDigest(digest.finish());
        writeAtomically(base + QStringLiteral(".json"), toJson(entry), Durability::Unflushed);
    } catch (const ArchiveError&) {
        // Nothing half-written stays: the temporary is gone, and a sample
        // file without its sidecar would only be rebuilt.
        QFile::remove(base + QStringLiteral(".json"));
        if (QStorageInfo(folder).bytesAvailable() >= 0 && QStorageInfo(folder).bytesAvailable() < bytes + 65536)
            throw ArchiveError(text("Espaço em disco insuficiente para o cache do mixer."));
        throw;
    }
    std::optional<CachedMixAudio> audio = CachedMixAudio::open(entry, base + QStringLiteral(".f32"));
    require(audio && audio->byteCount() == bytes,
            QStringLiteral("Não foi possível ler o cache do mixer: %1.").arg(base + QStringLiteral(".f32")));
    removeSuperseded(folder, entry);
    return *audio;
}

// The reuse checks of a song's V-Tracks, run side by side on a few threads:
// each reads and hashes up to gigabytes of samples and none depends on
// another, so a warm preparation costs about one V-Track's check per core.
// Results are taken in the song's order; a rebuild proceeds while later
// checks go on.
class ReuseChecks {
public:
    ReuseChecks(const QString& folder, const std::vector<std::optional<MixerCacheEntry>>& expected)
        : m_folder(folder), m_expected(expected), m_results(expected.size()), m_ready(expected.size(), false)
    {
        const std::size_t threads =
            std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), expected.size());
        for (std::size_t t = 0; t < threads; ++t) {
            try {
                m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No more threads to be had: those started do every check,
                // and without any take() checks on the caller's thread.
                break;
            }
        }
    }

    ~ReuseChecks()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

    ReuseChecks(const ReuseChecks&) = delete;
    ReuseChecks& operator=(const ReuseChecks&) = delete;

    // Waits for check i, looking for a cancellation meanwhile.
    std::optional<CachedMixAudio> take(std::size_t i, const std::function<bool()>& cancelled)
    {
        if (m_threads.empty())
            return check(i);
        std::unique_lock lock(m_mutex);
        while (!m_ready[i]) {
            m_done.wait_for(lock, std::chrono::milliseconds(20));
            if (!m_ready[i] && cancelled && cancelled())
                throw CancellationError();
        }
        return std::move(m_results[i]);
    }

private:
    void work()
    {
        for (;;) {
            const std::size_t i = m_next.fetch_add(1);
            if (i >= m_expected.size() || m_stop)
                return;
            std::optional<CachedMixAudio> audio = check(i);
            {
                const std::lock_guard lock(m_mutex);
                m_results[i] = std::move(audio);
                m_ready[i] = true;
            }
            m_done.notify_all();
        }
    }

    std::optional<CachedMixAudio> check(std::size_t i) const
    {
        try {
            if (m_expected[i])
                return reusable(m_folder + QLatin1Char('/') + m_expected[i]->key, *m_expected[i]);
        } catch (...) {
            // A pair that cannot even be checked is made again.
        }
        return std::nullopt;
    }

    const QString m_folder;
    const std::vector<std::optional<MixerCacheEntry>>& m_expected;
    std::vector<std::optional<CachedMixAudio>> m_results;
    std::vector<bool> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

Prepared prepare(const ArchiveImage& image, const MusicProject& project, const QString& root,
                 const std::function<bool()>& cancelled, const Progress& progress)
{
    require(project.supported(), "Modo de áudio não suportado pelo mixer.");
    const QString songFolder = folder(image, project, root);
    require(QDir().mkpath(songFolder), QStringLiteral("Não foi possível criar a pasta %1.").arg(songFolder));

    std::vector<const AudioTrack*> kept;
    for (const AudioTrack& track : project.tracks)
        if (track.start() < track.end())
            kept.push_back(&track);
    const int total = static_cast<int>(kept.size());

    std::vector<std::optional<MixerCacheEntry>> expected(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const AudioTrack& track = *kept[i];
        if (!fitsTheCache(track))
            continue;
        MixerCacheEntry& entry = expected[i].emplace();
        entry.version = kVersion;
        entry.key = key(image, project, track);
        entry.sourceDigest = image.digest();
        entry.projectID = project.id;
        entry.trackID = track.id();
        entry.sampleRate = project.sampleRate;
        entry.origin = track.start();
        entry.frames = track.end() - track.start();
    }
    ReuseChecks checks(songFolder, expected);

    Prepared result;
    int done = 0;
    // Every V-Track decodes into the memory the one before it used.
    RenderScratch scratch;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const AudioTrack& track = *kept[i];
        ++done;
        if (cancelled && cancelled())
            throw CancellationError();
        if (!expected[i]) {
            result.skipped.append(
                QStringLiteral("A V-Track %1 é longa demais para o mixer e ficou em silêncio.").arg(track.id()));
            continue;
        }
        std::optional<CachedMixAudio> audio = checks.take(i, cancelled);
        const bool reused = audio.has_value();
        if (!audio)
            audio = rebuild(image, project, track, songFolder, *expected[i], cancelled, scratch);
        result.audio.insert_or_assign(track.id(), std::move(*audio));
        if (progress)
            progress(done, total, track.id(), reused);
    }
    if (cancelled && cancelled())
        throw CancellationError();
    return result;
}

void clear(const ArchiveImage& image, const MusicProject& project, const QString& root)
{
    const QString path = folder(image, project, root);
    if (!QFileInfo::exists(path))
        return;
    require(QDir(path).removeRecursively(),
            QStringLiteral("Não foi possível remover o cache do mixer em %1.").arg(path));
}

} // namespace MixerCache
} // namespace tapegrove
