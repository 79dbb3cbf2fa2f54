#pragma once

// The built-in AAF schema (MetaDictionary and Dictionary), carried as a flat
// list of storage and stream records and copied into every new file.

#include "exporters/aaf/compound_file.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tapegrove::AAFSchema {

// The built-in records, decompressed. Throws AAFError::invalidSchema when the
// carrier is damaged.
QByteArray records();

// Adds the built-in schema to `file`: "MetaDictionary-1" and "referenced
// properties" under the root, "Dictionary-3b04" under `header`.
void install(AAFCompoundFile& file, int header);

// Adds the entries of a record list; throws AAFError::invalidSchema at the
// first malformed record (entries added before it stay).
void installRecords(AAFCompoundFile& file, int header, QByteArrayView records);

} // namespace tapegrove::AAFSchema
