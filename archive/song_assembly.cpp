#include "archive/archive_image.h"

#include "archive/byte_readers.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "base/sha256.h"

#include <QSet>

#include <algorithm>
#include <new>

#include <optional>

namespace tapegrove {

namespace {

std::optional<int> sampleRateOf(std::uint64_t code)
{
    switch (code) {
        case 0:
            return 48000;
        case 1:
            return 44100;
        case 2:
            return 32000;
        default:
            return std::nullopt;
    }
}

QString vtrackText(const AudioTrack& track)
{
    return integerText(track.track) + QStringLiteral(" / V-Track ") + integerText(track.vtrack);
}

// Findings of one song, in the order produced, each text once.
class Issues {
public:
    void add(const QString& text)
    {
        if (!m_seen.contains(text)) {
            m_seen.insert(text);
            m_list << text;
        }
    }
    QStringList take() { return std::move(m_list); }

private:
    QSet<QString> m_seen;
    QStringList m_list;
};

// Accepts the song's TAKE records (directory order, [first, last)), trimming
// those the image cuts short. Nothing here touches take audio.
std::map<QString, ArchiveRecord> checkTakes(const std::vector<ArchiveRecord>& records, std::size_t first,
                                            std::size_t last, std::int64_t imageSize, Issues& issues)
{
    std::map<QString, ArchiveRecord> takes;
    for (std::size_t i = first; i < last; ++i) {
        ArchiveRecord record = records[i];
        const QString& name = record.name;
        if (!name.startsWith(QLatin1String("TAKE")))
            continue;
        if (takes.count(name)) {
            issues.add(QStringLiteral("TAKE duplicado ignorado: ") + name + QLatin1Char('.'));
            continue;
        }
        if (record.size <= 0 || record.payload >= imageSize) {
            issues.add(QStringLiteral("TAKE sem dados: ") + name + QLatin1Char('.'));
            continue;
        }
        if (record.size % ArchiveImage::kBlockSize != 0)
            issues.add(QStringLiteral("TAKE com tamanho incomum: ") + name + QLatin1Char('.'));
        // The check never looks past the song's range: a take that ends it may
        // continue on a disc that is missing.
        const bool contiguous = i + 1 < last && records[i + 1].header == record.payload + record.size;
        if (!contiguous) {
            issues.add(QStringLiteral("Extensão incompleta ou fragmentada: ") + name
                       + QStringLiteral(" (pode faltar um volume ou o backup estar corrompido)."));
        }
        if (record.size > imageSize - record.payload) {
            issues.add(QStringLiteral("TAKE truncado no fim da imagem: ") + name
                       + QStringLiteral(" — a parte que falta sai em silêncio."));
            record.size = (imageSize - record.payload) / ArchiveImage::kBlockSize * ArchiveImage::kBlockSize;
        }
        takes.emplace(name, record);
    }
    return takes;
}

// Overlaps, missing takes and events that run past their take's capacity.
// Events stay as they are: rendering silences what these issues describe.
void checkEvents(const std::vector<AudioTrack>& tracks, const std::map<QString, ArchiveRecord>& takes, int mode,
                 Issues& issues)
{
    const bool decodable = RecordingMode(mode).supported();
    for (const AudioTrack& track : tracks) {
        std::int64_t previousEnd = 0;
        for (const AudioEvent& event : track.events) {
            if (event.start < previousEnd)
                issues.add(QStringLiteral("Eventos sobrepostos em pista ") + vtrackText(track) + QLatin1Char('.'));
            previousEnd = event.end;
            const auto take = takes.find(event.take);
            if (take == takes.end()) {
                issues.add(event.take + QStringLiteral(" ausente (pista ") + vtrackText(track)
                           + QStringLiteral(") — o trecho sai em silêncio; pode faltar um volume."));
            } else if (decodable
                       && RecordingMode(mode).capacity(take->second.size) < event.offset + (event.end - event.start)) {
                issues.add(QStringLiteral("Evento passa do fim de ") + event.take + QStringLiteral(" (pista ")
                           + vtrackText(track) + QStringLiteral(") — o excesso sai em silêncio."));
            }
        }
    }
}

// What may be wrong with a song whose record was read from unreadable sectors
// (zeros, in most images), by record name.
QString damagedRecordIssue(QLatin1String record)
{
    if (record == QLatin1String("SONG"))
        return QStringLiteral("Registro SONG em setor ilegível: taxa, modo e nome do projeto podem estar errados.");
    if (record == QLatin1String("SYSTEM"))
        return QStringLiteral(
            "Registro SYSTEM em setor ilegível: o andamento e a tabela de tempo podem estar errados.");
    if (record == QLatin1String("EVENTLST"))
        return QStringLiteral("Registro EVENTLST em setor ilegível: eventos podem estar errados ou faltando.");
    return QStringLiteral("Registro MIXER em setor ilegível: as cenas do mixer podem estar erradas.");
}

// The digest of the volume's data: the one computed while it was read or
// joined, when it still applies, else computed here.
Sha256Digest digestOf(const ArchiveVolume& volume)
{
    if (const std::optional<Sha256Digest> known = volume.dataDigest())
        return *known;
    return Sha256::of(volume.data);
}

// Why a song is left out; names what it could read of the song.
QString skippedText(std::size_t record, const QString& name, const QString& reason)
{
    const QString which = name.isEmpty() ? QStringLiteral("Projeto no registro ") + integerText(std::int64_t(record))
                                         : QStringLiteral("Projeto ") + name + QStringLiteral(" (registro ")
                                               + integerText(std::int64_t(record)) + QLatin1Char(')');
    return which + QStringLiteral(" deixado de fora: ") + reason;
}

} // namespace

std::vector<std::int64_t> ArchiveImage::lostHeaders(const std::vector<ArchiveRecord>& records) const
{
    // A header block is found by its signature (its first sector) and its
    // directory entry (the sector holding byte kEntryOffset). A page that loses
    // either and lies in no record's contents held a header, or a record's
    // zero-filled end.
    constexpr std::int64_t kEntrySector = kEntryOffset / kSectorSize * kSectorSize;
    std::vector<std::int64_t> pages;
    for (const std::int64_t sector : m_badSectors) {
        const std::int64_t byte = sector * kSectorSize;
        const std::int64_t page = byte / kBlockSize * kBlockSize;
        if ((byte - page != 0 && byte - page != kEntrySector) || (!pages.empty() && pages.back() == page))
            continue;
        const auto after = std::upper_bound(records.begin(), records.end(), page,
                                            [](std::int64_t at, const ArchiveRecord& r) { return at < r.header; });
        if (after != records.begin()) {
            const ArchiveRecord& before = *std::prev(after);
            if (before.header == page || (page >= before.payload && page - before.payload < before.size))
                continue;
            // Later pages of the same lost record say nothing new.
            if (!pages.empty() && before.header < pages.back())
                continue;
        } else if (!pages.empty()) {
            continue;
        }
        pages.push_back(page);
    }
    return pages;
}

bool ArchiveImage::onBadSector(const ArchiveRecord& record) const
{
    if (m_badSectors.empty() || record.size <= 0)
        return false;
    // Only the part the image holds can have been read from a bad sector.
    const auto imageSize = static_cast<std::int64_t>(m_data.size());
    if (record.payload < 0 || record.payload >= imageSize)
        return false;
    const std::int64_t end = record.payload + std::min(record.size, imageSize - record.payload);
    const auto first = std::lower_bound(m_badSectors.begin(), m_badSectors.end(), record.payload / kSectorSize);
    return first != m_badSectors.end() && *first <= (end - 1) / kSectorSize;
}

ArchiveImage::ArchiveImage(ArchiveVolume volume)
try : m_url(std::move(volume.url)), m_storage(volume.storage), m_data(volume.data),
    m_digest(hexDigest(digestOf(volume))), m_volumes(std::move(volume.parts)), m_badSectors(std::move(volume.bad)),
    m_sectorMapFound(volume.mapFound) {
    // The damage lookups search the list; a volume made by hand may come unsorted.
    if (!std::is_sorted(m_badSectors.begin(), m_badSectors.end()))
        std::sort(m_badSectors.begin(), m_badSectors.end());
    const std::vector<ArchiveRecord> records = recordHeaders(m_data);
    const std::size_t n = records.size();
    std::vector<std::size_t> songs;
    // lastSystemBefore[i]: index of the last SYSTEM record before record i, or n.
    std::vector<std::size_t> lastSystemBefore(n + 1, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (records[i].name == QLatin1String("SONG"))
            songs.push_back(i);
        lastSystemBefore[i + 1] = records[i].name == QLatin1String("SYSTEM") ? i : lastSystemBefore[i];
    }
    require(!songs.empty(), "Nenhum projeto reconhecido.");

    // Header blocks read from unreadable sectors take their records out of the
    // directory; each is named, since a whole song may be gone with it.
    const std::vector<std::int64_t> lost = lostHeaders(records);
    for (const std::int64_t page : lost) {
        m_skippedSongs << QStringLiteral("Cabeçalho de registro em setor ilegível no byte ") + integerText(page)
                              + QStringLiteral(": um registro (talvez um projeto inteiro) pode ter se perdido.");
    }

    // A song that cannot be assembled is left out with its reason; the others
    // still load. Only an image without a single song fails, with the first
    // song's reason.
    std::optional<ArchiveError> firstFailure;
    ProjectMetadata::SharedReads shared;
    for (std::size_t s = 0; s < songs.size(); ++s) {
        const std::size_t x = songs[s];
        std::size_t y = s + 1 == songs.size() ? n : songs[s + 1];
        // When the next song's SONG header was lost, its records run on in this
        // song's range and give it a second event list. A lost header between
        // the two is where this song ends.
        const auto eventLists = [&](std::size_t to) {
            return std::count_if(records.begin() + std::ptrdiff_t(x), records.begin() + std::ptrdiff_t(to),
                                 [](const ArchiveRecord& r) { return r.name == QLatin1String("EVENTLST"); });
        };
        if (eventLists(y) > 1) {
            const auto page = std::upper_bound(lost.begin(), lost.end(), records[x].header);
            if (page != lost.end() && (y == n || *page < records[y].header)) {
                std::size_t cut = x + 1;
                while (cut < y && records[cut].header < *page)
                    ++cut;
                if (eventLists(cut) == 1)
                    y = cut;
            }
        }
        QString name;
        std::optional<std::size_t> eventList;
        try {
            m_projects.push_back(assembleSong(records, x, y, lastSystemBefore, shared, name, eventList));
        } catch (const ArchiveError& error) {
            QString reason = error.message();
            // A song refused because its own records were read from zeros says so.
            if (onBadSector(records[x]))
                reason += QStringLiteral(" O registro SONG está em setor ilegível.");
            if (eventList && onBadSector(records[*eventList]))
                reason += QStringLiteral(" O registro EVENTLST está em setor ilegível.");
            m_skippedSongs << skippedText(x, name, reason);
            if (!firstFailure)
                firstFailure = error;
        } catch (const std::bad_alloc&) {
            const ArchiveError error(QStringLiteral("Memória insuficiente para montar o projeto."));
            m_skippedSongs << skippedText(x, name, error.message());
            if (!firstFailure)
                firstFailure = error;
        }
    }
    if (m_projects.empty())
        throw *firstFailure;
} catch (const std::bad_alloc&) {
    throw ArchiveError(QStringLiteral("Memória insuficiente para ler a imagem."));
}

MusicProject ArchiveImage::assembleSong(const std::vector<ArchiveRecord>& records, std::size_t x, std::size_t y,
                                        const std::vector<std::size_t>& lastSystemBefore,
                                        ProjectMetadata::SharedReads& shared, QString& name,
                                        std::optional<std::size_t>& eventList) const
{
    const std::size_t n = records.size();
    const bool last = y == n;
    const QByteArrayView song = readRecord(records[x], m_data);
    name = ascii(song, 6, 12);
    const std::uint64_t rateCode = number(song, 18, 1);
    const int mode = static_cast<int>(number(song, 19, 1));
    const std::optional<int> rate = sampleRateOf(rateCode);
    require(rate.has_value(), QStringLiteral("Taxa desconhecida no projeto ") + name + QStringLiteral(": ")
                                  + integerText(static_cast<std::int64_t>(rateCode)) + QLatin1Char('.'));

    bool ambiguous = false;
    for (std::size_t i = x; i < y; ++i) {
        if (records[i].name == QLatin1String("EVENTLST")) {
            ambiguous = ambiguous || eventList.has_value();
            eventList = i;
        }
    }
    if (ambiguous)
        eventList.reset();
    require(eventList.has_value(), QStringLiteral("EVENTLST ausente ou ambíguo em ") + name + QLatin1Char('.'));
    std::vector<AudioTrack> tracks = parseEvents(readRecord(records[*eventList], m_data));

    // The song's metadata runs from the SYSTEM record before it up to the
    // next song's SYSTEM record, leaving the takes out.
    const std::size_t ms = lastSystemBefore[x] < n ? lastSystemBefore[x] : x;
    std::size_t me = n;
    if (!last)
        me = lastSystemBefore[y] < n && lastSystemBefore[y] >= x ? lastSystemBefore[y] : y;
    std::vector<ArchiveRecord> metadataRecords;
    for (std::size_t i = ms; i < me; ++i) {
        if (!records[i].name.startsWith(QLatin1String("TAKE")))
            metadataRecords.push_back(records[i]);
    }

    Issues issues;
    // Records read from unreadable sectors first: they explain the rest.
    const auto firstNamed = [&](QLatin1String record) -> const ArchiveRecord* {
        for (const ArchiveRecord& r : metadataRecords) {
            if (r.name == record)
                return &r;
        }
        return nullptr;
    };
    const auto lastNamed = [&](QLatin1String record) -> const ArchiveRecord* {
        for (auto r = metadataRecords.rbegin(); r != metadataRecords.rend(); ++r) {
            if (r->name == record)
                return &*r;
        }
        return nullptr;
    };
    // The records each reader takes: the first SYSTEM for the tempo, the
    // last MIXER for the scenes.
    const ArchiveRecord* system = firstNamed(QLatin1String("SYSTEM"));
    const ArchiveRecord* mixer = lastNamed(QLatin1String("MIXER"));
    if (onBadSector(records[x]))
        issues.add(damagedRecordIssue(QLatin1String("SONG")));
    if (system && onBadSector(*system))
        issues.add(damagedRecordIssue(QLatin1String("SYSTEM")));
    if (onBadSector(records[*eventList]))
        issues.add(damagedRecordIssue(QLatin1String("EVENTLST")));
    if (mixer && onBadSector(*mixer))
        issues.add(damagedRecordIssue(QLatin1String("MIXER")));

    // The SONG header is kept raw in the metadata. A SONG record far larger
    // than any the recorder writes (a damaged or crafted size) keeps only its
    // start, so a handful of such records cannot claim gigabytes.
    QByteArrayView header = song;
    if (header.size() > kSongHeaderLimit) {
        header = header.first(kSongHeaderLimit);
        issues.add(QStringLiteral("Registro SONG com tamanho incomum (") + integerText(song.size())
                   + QStringLiteral(" bytes): só os primeiros ") + integerText(kSongHeaderLimit)
                   + QStringLiteral(" bytes guardados nos metadados."));
    }

    const auto imageSize = static_cast<std::int64_t>(m_data.size());
    std::map<QString, ArchiveRecord> takes = checkTakes(records, x, y, imageSize, issues);
    checkEvents(tracks, takes, mode, issues);

    MusicProject project;
    project.id = m_digest + QLatin1Char('-') + integerText(static_cast<std::int64_t>(x));
    project.name = name;
    project.sampleRate = *rate;
    project.mode = mode;
    project.tracks = std::move(tracks);
    project.takes = std::move(takes);
    project.metadata = ProjectMetadata::read(metadataRecords, header, m_data, *rate, &shared);
    project.issues = issues.take();
    return project;
}

} // namespace tapegrove
