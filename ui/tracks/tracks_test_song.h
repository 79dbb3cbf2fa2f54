/*
 * Sets up a small song selected in a fake model for the tracks tab tests, with its groups, damage,
 * scenes and empty expansion and selection written straight into the selected song's internals.
 * The constructor must finish before a test makes its tab, so the tab's first refresh sees these
 * groups. group() builds a TrackGroup from its parts; track() and groupOf() look up what the model
 * now holds by id.
 */
#pragma once

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"

#include <gtest/gtest.h>

namespace tapegrove::testkit {

// A song at 1000 samples a second with three groups: a stereo pair recorded
// in one pass (1-1 and 2-1, 2-1 damaged), a single V-Track (3-1) and a tiny
// one (4-1, half a second); scenes 0 and 1, scene 1 playing only 3-1.
struct TracksFixture : ::testing::Test {
    TracksFixture()
    {
        MusicProject project =
            song(QStringLiteral("a"),
                 {vtrack(1, 1, {event(0, 60000, 0, "T1")}),
                  vtrack(2, 1, {event(0, 40000, 0, "T2"), event(50000, 60000, 0, "T3")}),
                  vtrack(3, 1, {event(12000, 245000, 0, "T4")}), vtrack(4, 1, {event(1000, 1500, 0, "T5")})});
        // Set after song() builds the V-Tracks, so event positions read as thousandths of a
        // second: 245000 is 245 seconds.
        project.sampleRate = 1000;
        project.vsName = project.name;
        listAndSelect(*model, {project}, project.id);
        SelectedSong& selected = internals(*model).selectedSong();
        // The third and fourth numbers are the colour index and the simultaneous passes, so only
        // g1 counts as one pass.
        selected.setGroups({group("g1", {"1-1", "2-1"}, 0, 1), group("g3", {"3-1"}, 1, 0), group("g4", {"4-1"}, 2, 0)});
        selected.setLinkedPairs({1});
        // 10 to 12 seconds of 2-1.
        selected.setDamage({{QStringLiteral("2-1"), {{10000, 12000}}}});
        MixScene saved;
        saved.vtracks.fill(1);
        MixScene first;
        first.index = 1;
        // Every track plays V-Track 2 except the third.
        first.vtracks.fill(2);
        first.vtracks[2] = 1;
        selected.setScenes({saved, first});
        selected.setExpanded({});
        selected.setSelectedTracks({});
    }

    static TrackGroup group(const char* id, QStringList members, std::int64_t colour, std::int64_t passes)
    {
        TrackGroup made;
        made.id = QString::fromLatin1(id);
        made.trackIDs = std::move(members);
        made.colorIndex = colour;
        made.simultaneousPasses = passes;
        return made;
    }

    // Dereferences the lookup, so the id must name a V-Track of the song.
    AudioTrack track(const char* id) const { return *model->track(QString::fromLatin1(id)); }
    TrackGroup groupOf(const char* id) const
    {
        for (const TrackGroup& group : model->groups()) {
            if (group.id == QString::fromLatin1(id))
                return group;
        }
        // An unknown id gives a default-built group.
        return {};
    }

    UserFolders folders;
    FakeModel model;
};

} // namespace tapegrove::testkit
