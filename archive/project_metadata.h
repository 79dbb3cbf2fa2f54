#pragma once

namespace tapegrove {

// A song's raw metadata beside its interpretation (SONG header, SYSTEM tempo
// table, comment). Filled in by the metadata reader.
struct ProjectMetadata {
    friend bool operator==(const ProjectMetadata&, const ProjectMetadata&) = default;
};

} // namespace tapegrove
