#pragma once

#include "archive/song_model.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tapegrove {

class ArchiveImage;
using ImageRef = std::shared_ptr<const ArchiveImage>;

// One opened backup: its bytes, its songs and its damage map. Built once and
// then only read, so it is shared between threads without locks; the bytes are
// held once, whatever holds the image.
class ArchiveImage {
public:
    static constexpr std::int64_t kBlockSize = 32768;  // header block and page
    static constexpr std::int64_t kEntryOffset = 9268; // directory entry in a header block
    static constexpr std::int64_t kEntrySize = 64;
    static constexpr std::int64_t kSectorSize = 2048;

    // "VS1680ET25D Song Copy Archives  ": opens every header block.
    static QByteArrayView signature();

    // The record directory: every valid header block, in ascending offset
    // order. Never fails; bad candidates are left out silently.
    static std::vector<ArchiveRecord> recordHeaders(QByteArrayView data);

    // The record's contents [payload, payload + size) as a view into `data`
    // (valid while `data` is). Fails with "Registro truncado: <name>.".
    static QByteArrayView readRecord(const ArchiveRecord& record, QByteArrayView data);

    // The V-Tracks with events of one EVENTLST payload, by track and V-Track,
    // each one's events ordered by start (in samples). Fails on a malformed list.
    static std::vector<AudioTrack> parseEvents(QByteArrayView payload);

    // One disc image read from its files (IBP/IBQ, ISO/CUE, VSIMG/VSMAP).
    static ArchiveVolume loadVolume(const QString& path);
    // The discs of one multi-CD backup spliced into one volume, in any order.
    static ArchiveVolume join(std::vector<ArchiveVolume> volumes);
    // Builds the finished image: digest, songs, takes, issues. A song that
    // cannot be assembled is left out (see skippedSongs); the image fails only
    // when no song can be, with the first song's reason.
    explicit ArchiveImage(ArchiveVolume volume);
    // ArchiveImage(loadVolume(path)), shared.
    static ImageRef open(const QString& path);

    // The image's folder name for lists, " (+N disco(s))" for joined backups.
    QString folderLabel() const;
    // The integrity note that heads every export's warnings.
    QString warning() const;
    std::vector<std::pair<std::int64_t, std::int64_t>> damage(
        const MusicProject& project, const AudioTrack& track) const; // silent stretches [first, second), merged

    const QString& url() const { return m_url; }
    // The image's bytes. When it was read from files, a view of memory the
    // image shares with the volume it came from: only read it (a non-const
    // QByteArray call on a copy would copy the whole image).
    const QByteArray& data() const { return m_data; }
    const QString& digest() const { return m_digest; }
    const QStringList& volumes() const { return m_volumes; }
    const std::vector<MusicProject>& projects() const { return m_projects; }
    const std::vector<std::int64_t>& badSectors() const { return m_badSectors; }
    bool sectorMapFound() const { return m_sectorMapFound; }
    // Lines for the load log: every record header lost to an unreadable sector
    // (a song may be gone with it), then one line per song left out of
    // projects(), naming it and the reason, in directory order.
    const QStringList& skippedSongs() const { return m_skippedSongs; }
    // Whether the part of `record`'s contents that the image holds touches a
    // sector listed as unreadable.
    bool onBadSector(const ArchiveRecord& record) const;

    // The most of a SONG payload kept raw in a song's metadata.
    static constexpr qsizetype kSongHeaderLimit = 32768;

private:
    // Offsets of the 32 KiB pages whose record header an unreadable sector
    // may have taken out of the directory, ascending.
    std::vector<std::int64_t> lostHeaders(const std::vector<ArchiveRecord>& records) const;
    MusicProject assembleSong(const std::vector<ArchiveRecord>& records, std::size_t x, std::size_t y,
                              const std::vector<std::size_t>& lastSystemBefore, ProjectMetadata::SharedReads& shared,
                              QString& name, std::optional<std::size_t>& eventList) const;

    QString m_url;
    LargeBufferRef m_storage; // what m_data views, when read from files; outlives the view
    QByteArray m_data;
    QString m_digest;
    QStringList m_volumes;
    std::vector<MusicProject> m_projects;
    std::vector<std::int64_t> m_badSectors;
    bool m_sectorMapFound = false;
    QStringList m_skippedSongs;
};

} // namespace tapegrove
