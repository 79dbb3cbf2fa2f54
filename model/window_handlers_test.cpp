#include "model/window_handlers.h"

#include "model/group_store.h"
#include "model/grouping.h"
#include "model/tapegrove_model.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QSettings>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::FakeModel;
using testkit::song;
using testkit::vtrack;

class WindowHandlersTest : public ::testing::Test {
protected:
    WindowHandlersTest()
    {
        const ImageRef image = testkit::blankImage();
        testkit::internals(*model).library().setChoices({ProjectChoice{image, first}, ProjectChoice{image, second}});
    }
    // Selections start waveform workers; join them before the test ends.
    ~WindowHandlersTest() override { QThreadPool::globalInstance()->waitForDone(); }

    testkit::UserFolders folders;
    FakeModel model;
    WindowHandlers handlers{*model};
    MusicProject first = song(QStringLiteral("a-0"), {vtrack(1, 1, {event(0, 10, 0, QStringLiteral("TAKE0001"))}),
                                                      vtrack(2, 1, {event(0, 10, 0, QStringLiteral("TAKE0002"))})});
    MusicProject second = song(QStringLiteral("a-1"), {vtrack(3, 1, {event(0, 10, 0, QStringLiteral("TAKE0003"))}),
                                                       vtrack(4, 1, {event(500, 510, 0, QStringLiteral("TAKE0009"))})});
};

TEST_F(WindowHandlersTest, SelectionChangeResetsAndLoadsTheSongsGroups)
{
    model->setSelectedTracks({QStringLiteral("1-1")});
    testkit::internals(*model).mixerWiring().setMixerCue(3);
    testkit::internals(*model).mixerWiring().setMixerStates({{second.id, [] {
                                                                  MixerState s;
                                                                  s.scene = 3;
                                                                  return s;
                                                              }()}});
    GroupStore::save({TrackGroup{QStringLiteral("mine"),
                                 QStringLiteral("Tudo"),
                                 {QStringLiteral("3-1"), QStringLiteral("4-1")},
                                 4,
                                 0,
                                 {},
                                 true}},
                     second);

    model->setSelectedProject(first.id);
    EXPECT_TRUE(model->selectedTracks().empty());
    EXPECT_EQ(model.player->stopCount, 1);
    EXPECT_EQ(model->groups(), Grouping::automatic(first));
    EXPECT_EQ(model->expanded(), IdSet{QStringLiteral("1-1,2-1")});
    EXPECT_EQ(model->mixerCue(), 0.0);
    EXPECT_FALSE(model->activeScene());

    model->setSelectedProject(second.id);
    ASSERT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->groups().front().name, QStringLiteral("Tudo"));
    EXPECT_EQ(model->activeScene(), 3);

    model->setSelectedProject(std::nullopt);
    EXPECT_TRUE(model->groups().empty());
}

TEST_F(WindowHandlersTest, MixerTabTakesTheTransportAndClosingGivesItBack)
{
    testkit::internals(*model).mixerWiring().setMixerCue(2.5);
    model->setMainTab(TapegroveModel::MainTab::Scenes);
    EXPECT_FALSE(model->mixerTransport());
    model->setMainTab(TapegroveModel::MainTab::Mixer);
    EXPECT_TRUE(model->mixerTransport());
    EXPECT_EQ(model.player->mixerPosition(), 2.5);

    // Selecting a song while the mixer tab is shown keeps the transport with the mixer.
    model->setSelectedProject(first.id);
    EXPECT_TRUE(model->mixerTransport());
    EXPECT_EQ(model.player->mixerPosition(), 0.0);

    const int stops = model.player->stopCount;
    handlers.windowClosing();
    EXPECT_EQ(model.player->stopCount, stops + 1);
    EXPECT_EQ(model.mixer->calls.back(), QStringLiteral("unload"));
    EXPECT_FALSE(model->mixerTransport());
    EXPECT_FALSE(model.player->mixerPosition());
}

TEST_F(WindowHandlersTest, UnloadingKeepsTheLiveMixerStateOfTheHeldSong)
{
    model->setSelectedProject(first.id);
    MixerState live;
    live.channels[0].vtrack = 5;
    model.mixer->prepare(nullptr, first, live, nullptr);
    model.mixer->completePreparation();
    model->setSelectedProject(second.id);
    ASSERT_EQ(model->mixerStates().count(first.id), 1u);
    EXPECT_EQ(model->mixerStates().at(first.id).channels[0].vtrack, 5);
    EXPECT_FALSE(model.mixer->projectID());
}

TEST_F(WindowHandlersTest, CommandLineSetsFoldersAndLoadsImagesOnce)
{
    const QString out = folders.root() + QStringLiteral("/saida");
    const QString ableton = folders.root() + QStringLiteral("/live");
    QDir().mkpath(out);
    const QString image = folders.root() + QStringLiteral("/nao/existe/CD.IBQ");
    testkit::internals(*model).library().setChoices({}); // entries made without images cannot take part in a load
    handlers.readCommandLine({QStringLiteral("tapegrove"), QStringLiteral("--destino=") + out,
                              QStringLiteral("--ableton=") + ableton, QStringLiteral("leia.txt"), image,
                              QStringLiteral("--cd-teste=x.iso")});
    EXPECT_EQ(model->destination(), out);
    EXPECT_EQ(model->abletonDestination(), ableton);
    EXPECT_EQ(QSettings().value(QStringLiteral("destination")).toString(), out);
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->recentImages(), QStringList{image});
    QThreadPool::globalInstance()->waitForDone();

    handlers.readCommandLine({QStringLiteral("--destino=/")});
    EXPECT_EQ(model->destination(), out);
}

TEST_F(WindowHandlersTest, CancelButton)
{
    testkit::internals(*model).jobStatus().setBusy(true);
    testkit::internals(*model).jobStatus().setStatus(QStringLiteral("Lendo imagens…"));
    EXPECT_FALSE(handlers.cancelVisible());
    testkit::internals(*model).jobStatus().setStatus(QStringLiteral("Exportando…"));
    EXPECT_TRUE(handlers.cancelVisible());

    model.mixer->prepare(nullptr, first, MixerState(), nullptr);
    handlers.cancelClicked();
    EXPECT_FALSE(model.mixer->preparing());
    EXPECT_EQ(model->status(), QStringLiteral("Preparação do mixer cancelada."));
    EXPECT_FALSE(model->cancellation()->cancelled());

    handlers.cancelClicked();
    EXPECT_TRUE(model->cancellation()->cancelled());
    testkit::internals(*model).jobStatus().setBusy(false);
    EXPECT_FALSE(handlers.cancelVisible());
}

TEST_F(WindowHandlersTest, FirstFolderOptionWinsAndRelativeImagesAreResolved)
{
    const QString first = folders.root() + QStringLiteral("/primeira");
    const QString later = folders.root() + QStringLiteral("/segunda");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folders.root());
    testkit::internals(*model).library().setChoices({});
    handlers.readCommandLine({QStringLiteral("tapegrove"), QStringLiteral("--ableton=") + later,
                              QStringLiteral("disco.cue"), QStringLiteral("--destino=") + first,
                              QStringLiteral("CD.vsmap"), QStringLiteral("--destino=") + later,
                              QStringLiteral("sub/CD.IBQ"), QStringLiteral("--ableton=") + first});
    QDir::setCurrent(previous);
    EXPECT_EQ(model->destination(), first);
    EXPECT_EQ(model->abletonDestination(), later);
    // Only the IBQ is an image here; it is loaded under its absolute path.
    ASSERT_TRUE(testkit::waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->recentImages(), QStringList{folders.root() + QStringLiteral("/sub/CD.IBQ")});
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
} // namespace tapegrove
