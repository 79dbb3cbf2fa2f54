#include "model/tapegrove_model.h"

#include "model/name_store.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::FakeModel;
using testkit::song;
using testkit::vtrack;

// A song as the loader lists it: names applied, so vsName holds the recorder's name.
MusicProject listed(const QString& id, const QString& recorderName, std::int64_t start = 0)
{
    MusicProject project = song(id, {vtrack(1, 1, {event(start, start + 100, 0, QStringLiteral("TAKE0001"))}),
                                     vtrack(2, 1, {event(start, start + 100, 0, QStringLiteral("TAKE0002"))})});
    project.name = recorderName;
    return NameStore::apply(project);
}

QStringList ids(const ChoiceList& choices)
{
    QStringList result;
    for (const ProjectChoice& entry : choices)
        result.append(entry.id());
    return result;
}

class SongListTest : public ::testing::Test {
protected:
    SongListTest()
    {
        testkit::internals(*model).library().setChoices(
            {ProjectChoice{nullptr, listed(QStringLiteral("a-0"), QStringLiteral("UM"))},
             ProjectChoice{nullptr, listed(QStringLiteral("a-1"), QStringLiteral("DOIS"), 500)},
             ProjectChoice{nullptr, listed(QStringLiteral("b-0"), QStringLiteral("UM"))}});
        model->setSelectedProject(QStringLiteral("a-1"));
    }

    testkit::UserFolders folders;
    FakeModel model;
};

TEST_F(SongListTest, RemovingAnUnselectedSongKeepsSelectionAndPreview)
{
    model->removeProject(QStringLiteral("a-0"));
    EXPECT_EQ(ids(model->choices()), (QStringList{QStringLiteral("a-1"), QStringLiteral("b-0")}));
    EXPECT_EQ(model->selectedProject(), QStringLiteral("a-1"));
    EXPECT_EQ(model.player->stopCount, 0);
    EXPECT_EQ(model->status(), QStringLiteral("2 projeto(s) na lista."));
}

TEST_F(SongListTest, RemovingTheSelectedSongSelectsTheFirstOrNothing)
{
    testkit::internals(*model).mixerWiring().setMixerStates({{QStringLiteral("a-1"), MixerState()}});
    model->removeProject(QStringLiteral("a-1"));
    EXPECT_EQ(model->selectedProject(), QStringLiteral("a-0"));
    EXPECT_EQ(model.player->stopCount, 1);
    EXPECT_EQ(model->mixerStates().size(), 1u); // kept for when the song comes back

    model->removeProject(QStringLiteral("b-0"));
    model->removeProject(QStringLiteral("a-0"));
    EXPECT_FALSE(model->selectedProject());
    EXPECT_EQ(model->status(), QStringLiteral("0 projeto(s) na lista."));
}

TEST_F(SongListTest, ListOperationsAreRefusedWhileBusy)
{
    testkit::internals(*model).jobStatus().setBusy(true);
    testkit::internals(*model).jobStatus().setStatus(QStringLiteral("Exportando…"));
    model->removeProject(QStringLiteral("a-1"));
    model->clearAll();
    model->removeDuplicates();
    EXPECT_EQ(model->choices().size(), 3u);
    EXPECT_EQ(model->selectedProject(), QStringLiteral("a-1"));
    EXPECT_EQ(model->status(), QStringLiteral("Exportando…"));
    EXPECT_EQ(model.player->stopCount, 0);
}

TEST_F(SongListTest, RemoveDuplicatesKeepsTheFirstCopy)
{
    model->removeDuplicates();
    EXPECT_EQ(ids(model->choices()), (QStringList{QStringLiteral("a-0"), QStringLiteral("a-1")}));
    EXPECT_EQ(model->selectedProject(), QStringLiteral("a-1"));
    EXPECT_EQ(model->status(), QStringLiteral("1 música(s) repetida(s) removida(s)."));

    model->removeDuplicates();
    EXPECT_EQ(model->choices().size(), 2u);
    EXPECT_EQ(model->status(), QStringLiteral("Nenhuma música repetida."));
}

TEST_F(SongListTest, RemoveDuplicatesMovesASelectedLaterCopyToTheFirstSong)
{
    // Renamed by the user, the later copy is still the same recorded song.
    model->renameSong(QStringLiteral("b-0"), QStringLiteral("Cópia"));
    model->setSelectedProject(QStringLiteral("b-0"));
    model->removeDuplicates();
    EXPECT_EQ(ids(model->choices()), (QStringList{QStringLiteral("a-0"), QStringLiteral("a-1")}));
    EXPECT_EQ(model->selectedProject(), QStringLiteral("a-0"));
}

TEST_F(SongListTest, ClearAllReturnsToAFreshList)
{
    testkit::internals(*model).mixerWiring().setMixerStates({{QStringLiteral("a-1"), MixerState()}});
    testkit::internals(*model).mixerWiring().setMixerCue(4);
    testkit::internals(*model).selectedSong().setGroups({TrackGroup{}});
    model->setSelectedTracks({QStringLiteral("1-1")});
    model->setInspected(InspectedItem::track(QStringLiteral("1-1")));
    testkit::internals(*model).sessions().setSessionURL(QStringLiteral("/tmp/x.vssession"));
    testkit::internals(*model).sessions().setSessionDirty(true);
    testkit::internals(*model).jobStatus().setLastExport(QStringLiteral("/tmp/out"));
    testkit::internals(*model).previews().setWaves({{QStringLiteral("1-1"), TrackWave{}}});
    testkit::internals(*model).previews().setWavesProgress(0.5);
    model->setHideTiny(false);
    model->setExpanded({QStringLiteral("g")});
    testkit::internals(*model).jobStatus().appendLog(QStringLiteral("antes"));
    testkit::internals(*model).mixerWiring().setMixerTransport(true);
    const std::shared_ptr<CancellationFlag> waves = model->wavesFlag();

    model->clearAll();

    EXPECT_TRUE(model->choices().empty());
    EXPECT_FALSE(model->selectedProject());
    EXPECT_TRUE(model->mixerStates().empty());
    EXPECT_EQ(model->mixerCue(), 0.0);
    EXPECT_TRUE(model->groups().empty());
    EXPECT_TRUE(model->selectedTracks().empty());
    EXPECT_FALSE(model->inspected());
    EXPECT_FALSE(model->sessionURL());
    EXPECT_FALSE(model->sessionDirty());
    EXPECT_FALSE(model->lastExport());
    EXPECT_TRUE(model->waves().empty());
    EXPECT_EQ(model->wavesProgress(), 1.0);
    EXPECT_TRUE(waves->cancelled());
    EXPECT_TRUE(model->log().isEmpty());
    EXPECT_EQ(model->progress(), 0.0);
    EXPECT_EQ(model->status(), QStringLiteral("Lista limpa. Arraste os CD.ibq ou use “Reabrir últimos”."));
    EXPECT_TRUE(model->pendingVolumes().empty());
    // The mixer is unloaded and the transport back with the preview player.
    EXPECT_TRUE(model.mixer->calls.contains(QStringLiteral("unload")));
    EXPECT_FALSE(model->mixerTransport());
    EXPECT_GE(model.player->stopCount, 1);
    // Settings and view choices stay.
    EXPECT_FALSE(model->hideTiny());
    EXPECT_EQ(model->expanded(), IdSet{QStringLiteral("g")});
}

TEST_F(SongListTest, RenameSongTrimsStoresAndFallsBackToTheRecorderName)
{
    int dirty = 0;
    QObject::connect(model.model.get(), &TapegroveModel::sessionDirtyChanged, [&] { ++dirty; });

    model->renameSong(QStringLiteral("a-1"), QStringLiteral("  Balada \n"));
    EXPECT_EQ(model->choices()[1].project.name, QStringLiteral("Balada"));
    EXPECT_EQ(model->choices()[1].project.vsName, QStringLiteral("DOIS"));
    EXPECT_EQ(NameStore::load(QStringLiteral("a-1")).song, QStringLiteral("Balada"));
    EXPECT_TRUE(model->sessionDirty());

    struct Row {
        const char* what;
        QString name;
    };
    for (const Row& row :
         {Row{"blanks", QStringLiteral("   ")}, Row{"the recorder's name", QStringLiteral(" DOIS ")}}) {
        model->renameSong(QStringLiteral("a-1"), QStringLiteral("Balada"));
        model->renameSong(QStringLiteral("a-1"), row.name);
        EXPECT_EQ(model->choices()[1].project.name, QStringLiteral("DOIS")) << row.what;
        EXPECT_EQ(NameStore::loadAll().count(QStringLiteral("a-1")), 0u) << row.what;
    }
    EXPECT_EQ(dirty, 1); // set once, and left set

    testkit::internals(*model).jobStatus().setBusy(true); // renames are not refused while busy
    model->renameSong(QStringLiteral("a-0"), QStringLiteral("Primeira"));
    EXPECT_EQ(model->choices()[0].project.name, QStringLiteral("Primeira"));

    const ChoiceList before = model->choices();
    model->renameSong(QStringLiteral("zz-9"), QStringLiteral("Nada"));
    EXPECT_EQ(model->choices(), before);
    EXPECT_EQ(NameStore::loadAll().count(QStringLiteral("zz-9")), 0u);
}

TEST_F(SongListTest, RenameTrackChangesOnlyThatVTrackOfTheSelectedSong)
{
    model->renameTrack(QStringLiteral("1-1"), QStringLiteral(" Voz "));
    model->renameTrack(QStringLiteral("2-1"), QStringLiteral("Baixo"));
    model->renameSong(QStringLiteral("a-1"), QStringLiteral("Balada"));
    const MusicProject& project = model->choices()[1].project;
    EXPECT_EQ(project.tracks[0].name, QStringLiteral("Voz"));
    EXPECT_EQ(project.tracks[1].name, QStringLiteral("Baixo"));

    model->renameTrack(QStringLiteral("1-1"), QString());
    EXPECT_FALSE(model->choices()[1].project.tracks[0].name);
    EXPECT_EQ(model->choices()[1].project.tracks[1].name, QStringLiteral("Baixo"));
    EXPECT_EQ(model->choices()[1].project.name, QStringLiteral("Balada"));
    EXPECT_EQ(NameStore::load(QStringLiteral("a-1")),
              (SavedNames{QStringLiteral("Balada"), {{QStringLiteral("2-1"), QStringLiteral("Baixo")}}}));
    EXPECT_FALSE(model->choices()[0].project.tracks[1].name);

    model->setSelectedProject(std::nullopt);
    const ChoiceList before = model->choices();
    model->renameTrack(QStringLiteral("2-1"), QStringLiteral("Outro"));
    EXPECT_EQ(model->choices(), before);
}

} // namespace
} // namespace tapegrove
