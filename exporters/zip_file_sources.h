#pragma once

#include <QString>

#include <zip.h>

#include <functional>
#include <vector>

namespace tapegrove::ZipFileSources {

// libzip moves entry data in small pieces; these sources put large reads and
// writes of their own under those pieces, so storing audio costs about one
// copy of it.

// The file at `path` as an entry's data, read in large blocks into `buffer`,
// which every input of one archive shares and which must outlive the archive.
// Its size and modification time are taken now. Nothing when the file cannot
// be examined. `cancelled`, when given, must outlive the archive too: it is
// asked before each block, and when it says yes the read fails with
// ZIP_ER_CANCELLED, which fails the archive's writing.
zip_source_t* input(zip_t* archive, const QString& path, std::vector<char>& buffer,
                    const std::function<bool()>* cancelled = nullptr);

// A new archive file at `path` (never an existing one), written through a
// large buffer; removed again when libzip rolls the write back.
zip_source_t* output(const QString& path, zip_error_t* error);

} // namespace tapegrove::ZipFileSources
