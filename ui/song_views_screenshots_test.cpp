// Pictures of the song list, the header with its rename popover and each
// inspector, for review, in the build folder.
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/inspector_panel.h"
#include "ui/rename_popover.h"
#include "ui/screenshot_support.h"
#include "ui/song_detail.h"
#include "ui/song_header.h"
#include "ui/song_sidebar.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::shoot;
using testkit::song;
using testkit::vtrack;

TEST(SongViewsScreenshots, ListHeaderPopoverAndInspectors)
{
    testkit::UserFolders folders;
    testkit::FakeModel model;
    MusicProject healthy = song(QStringLiteral("a"),
                                {vtrack(1, 1, {event(0, 441000, 0, "T1")}), vtrack(2, 1, {event(0, 441000, 0, "T2")})});
    healthy.vsName = QStringLiteral("BALADA");
    healthy.name = QStringLiteral("Balada (versão final)");
    healthy.mode = 1;
    TempoCandidate tempo;
    tempo.bpmTenths = 1200;
    tempo.beatCode = 19;
    healthy.metadata.tempoCandidates = {tempo};
    MusicProject damaged = song(QStringLiteral("b"), {vtrack(1, 1, {event(0, 44100, 0, "T9")})});
    damaged.vsName = damaged.name;
    damaged.issues = {QStringLiteral("Take ausente: TAKE0009")};
    MusicProject plain = song(QStringLiteral("c"), {vtrack(1, 1, {})});
    plain.vsName = plain.name;
    plain.sampleRate = 48000;
    plain.mode = 5;
    testkit::listAndSelect(*model, {healthy, damaged, plain}, healthy.id);
    auto& selected = testkit::internals(*model).selectedSong();
    TrackGroup pair;
    pair.id = QStringLiteral("g1");
    pair.trackIDs = {QStringLiteral("1-1"), QStringLiteral("2-1")};
    pair.simultaneousPasses = 1;
    selected.setGroups({pair});
    selected.setLinkedPairs({1});
    selected.setDamage({{QStringLiteral("2-1"), {{44100, 88200}}}});
    std::vector<std::uint8_t> bins(500);
    for (std::size_t i = 0; i < bins.size(); ++i)
        bins[i] = static_cast<std::uint8_t>((i * 37) % 200 + 40);
    testkit::internals(*model).previews().setWave(QStringLiteral("2-1"), TrackWave{0, bins});

    SongSidebar sidebar(*model);
    sidebar.resize(260, 420);
    sidebar.show();
    shoot(sidebar, QStringLiteral("song-list"));

    SongDetail detail(*model);
    detail.resize(900, 140);
    detail.show();
    shoot(detail, QStringLiteral("song-header"));
    model->setRenamingSong(true);
    shoot(detail.header().popover(), QStringLiteral("rename-popover"));
    model->setRenamingSong(false);

    InspectorPanel panel(*model);
    panel.resize(300, 640);
    panel.show();
    shoot(panel, QStringLiteral("song-inspector"));
    model->setInspected(InspectedItem::track(QStringLiteral("2-1")));
    shoot(panel, QStringLiteral("track-inspector"));
    model->setInspected(InspectedItem::group(QStringLiteral("g1")));
    shoot(panel, QStringLiteral("group-inspector"));
}

} // namespace
} // namespace tapegrove
