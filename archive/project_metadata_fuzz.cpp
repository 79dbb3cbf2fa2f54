// Feeds arbitrary tempo tables, comments and SONG bytes to
// ProjectMetadata::read. Input: a control byte (sample rate, layout), the
// tempo count byte, then up to 800 bytes of tempo entries; what follows is the
// comment. The SYSTEM record is those entries behind a zero prefix, 862 bytes
// long, or the whole image when the control byte says so; sometimes records
// with hostile offsets come first.
#include "archive/project_metadata.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tapegrove::ArchiveRecord;
    using tapegrove::ProjectMetadata;
    if (size < 2)
        return 0;
    static constexpr int rates[] = {48000, 44100, 32000};
    const std::uint8_t control = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    QByteArray image(44, '\0');
    image += rest.left(800).leftJustified(800, '\0');
    image += static_cast<char>(data[1]);
    image += QByteArray(17, '\0');
    image += rest.mid(800);
    const std::int64_t length = image.size();

    std::vector<ArchiveRecord> records;
    if (control & 8) {
        records.push_back({"SYSTEM", 0, length - 1, INT64_MAX});
        records.push_back({"COMMENT", 0, INT64_MAX, 1});
    }
    records.push_back({"SYSTEM", 0, 0, (control & 4) ? length : 862});
    records.push_back({"COMMENT", 0, 862, length - 862});

    const QByteArrayView song = QByteArrayView(rest).first(std::min<qsizetype>(64, rest.size()));
    const ProjectMetadata metadata = ProjectMetadata::read(records, song, image, rates[(control & 3) % 3]);
    if (metadata.notes.size() < 2 || metadata.notes.size() > 5 || metadata.tempoCandidates.size() > 50)
        __builtin_trap();
    if (tapegrove::projectMetadataFromJson(tapegrove::toJson(metadata)) != metadata)
        __builtin_trap();
    return 0;
}
