#pragma once

#include "archive/archive_image.h"

#include <vector>

namespace tapegrove {

// One entry of the song list: the shared image and one of its songs, with the
// user's names applied.
struct ProjectChoice {
    ImageRef image;
    MusicProject project;

    const QString& id() const { return project.id; }

    friend bool operator==(const ProjectChoice&, const ProjectChoice&) = default;
};

using ChoiceList = std::vector<ProjectChoice>;

} // namespace tapegrove
