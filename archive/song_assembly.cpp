#include "archive/archive_image.h"

#include "archive/byte_readers.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "base/sha256.h"

#include <QSet>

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

} // namespace

ArchiveImage::ArchiveImage(ArchiveVolume volume)
    : m_url(std::move(volume.url))
    , m_data(std::move(volume.data))
    , m_digest(hexDigest(Sha256::of(m_data)))
    , m_volumes(std::move(volume.parts))
    , m_badSectors(std::move(volume.bad))
    , m_sectorMapFound(volume.mapFound)
{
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

    const auto imageSize = static_cast<std::int64_t>(m_data.size());
    for (std::size_t s = 0; s < songs.size(); ++s) {
        const std::size_t x = songs[s];
        const bool last = s + 1 == songs.size();
        const std::size_t y = last ? n : songs[s + 1];

        const QByteArrayView song = readRecord(records[x], m_data);
        const QString name = ascii(song, 6, 12);
        const std::uint64_t rateCode = number(song, 18, 1);
        const int mode = static_cast<int>(number(song, 19, 1));
        const std::optional<int> rate = sampleRateOf(rateCode);
        require(rate.has_value(), QStringLiteral("Taxa desconhecida no projeto ") + name + QStringLiteral(": ")
                                      + integerText(static_cast<std::int64_t>(rateCode)) + QLatin1Char('.'));

        std::optional<std::size_t> eventList;
        bool ambiguous = false;
        for (std::size_t i = x; i < y; ++i) {
            if (records[i].name == QLatin1String("EVENTLST")) {
                ambiguous = ambiguous || eventList.has_value();
                eventList = i;
            }
        }
        require(eventList && !ambiguous, QStringLiteral("EVENTLST ausente ou ambíguo em ") + name + QLatin1Char('.'));
        std::vector<AudioTrack> tracks = parseEvents(readRecord(records[*eventList], m_data));

        Issues issues;
        std::map<QString, ArchiveRecord> takes = checkTakes(records, x, y, imageSize, issues);
        checkEvents(tracks, takes, mode, issues);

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

        MusicProject project;
        project.id = m_digest + QLatin1Char('-') + integerText(static_cast<std::int64_t>(x));
        project.name = name;
        project.sampleRate = *rate;
        project.mode = mode;
        project.tracks = std::move(tracks);
        project.takes = std::move(takes);
        project.metadata = ProjectMetadata::read(metadataRecords, song, m_data, *rate);
        project.issues = issues.take();
        m_projects.push_back(std::move(project));
    }
}

} // namespace tapegrove
