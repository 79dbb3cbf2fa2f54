#include "model/tapegrove_model.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"

#include <QDir>
#include <QMetaProperty>
#include <QSettings>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::FakeModel;
using testkit::song;
using testkit::vtrack;

class TapegroveModelTest : public ::testing::Test {
protected:
    testkit::UserFolders folders;
};

TEST_F(TapegroveModelTest, StartsWithTheInitialValues)
{
    FakeModel model;
    EXPECT_EQ(model->status(), QStringLiteral("Selecione as imagens dos seus backups."));
    EXPECT_TRUE(model->choices().empty());
    EXPECT_FALSE(model->selectedProject());
    EXPECT_TRUE(model->hideTiny());
    EXPECT_TRUE(model->joinStereo());
    EXPECT_TRUE(model->leadingSilence());
    EXPECT_TRUE(model->showInspector());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->progress(), 0.0);
    EXPECT_EQ(model->wavesProgress(), 1.0);
    EXPECT_EQ(model->mainTab(), TapegroveModel::MainTab::Tracks);
    EXPECT_EQ(model->exportFormat(), TapegroveModel::ExportFormat::Wav);
    EXPECT_EQ(model->exportScope(), TapegroveModel::ExportScope::All);
    EXPECT_EQ(model->combineTarget(), TapegroveModel::MigrationTarget::Ableton);
    EXPECT_FALSE(model->destination());
    EXPECT_FALSE(model->exportTempoMIDI());
    EXPECT_TRUE(model->aafEmbedAudio());
    EXPECT_FALSE(model->cancellation()->cancelled());
    EXPECT_NE(model->cancellation(), model->wavesFlag());
    ASSERT_NE(model.cdReader, nullptr);
    EXPECT_EQ(model.cdReader->model, model.model.get());
    EXPECT_EQ(model->cdReader(), model.cdReader);
    // Starting writes nothing back.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

TEST_F(TapegroveModelTest, ChangeSignalsOnlyOnRealChange)
{
    FakeModel model;
    int statusChanges = 0;
    int groupsChanges = 0;
    QObject::connect(model.model.get(), &TapegroveModel::statusChanged, [&] { ++statusChanges; });
    QObject::connect(model.model.get(), &TapegroveModel::groupsChanged, [&] { ++groupsChanges; });
    testkit::internals(*model).jobStatus().setStatus(model->status());
    testkit::internals(*model).selectedSong().setGroups({});
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(groupsChanges, 0);
    testkit::internals(*model).jobStatus().setStatus(QStringLiteral("x"));
    testkit::internals(*model).selectedSong().setGroups({TrackGroup{}});
    testkit::internals(*model).selectedSong().setGroups({TrackGroup{}});
    EXPECT_EQ(statusChanges, 1);
    EXPECT_EQ(groupsChanges, 1);
}

TEST_F(TapegroveModelTest, SettingsAreReadDeliberately)
{
    struct Row {
        const char* what;
        QVariant tempoMIDI;
        QVariant embed;
        bool expectTempoMIDI;
        bool expectEmbed;
    };
    const Row rows[] = {
        {"absent", QVariant(), QVariant(), false, true},
        {"bools", QVariant(true), QVariant(false), true, false},
        {"texts as an INI file gives them", QVariant(QStringLiteral("true")), QVariant(QStringLiteral("false")), true,
         false},
        {"embed not a Bool", QVariant(QStringLiteral("1")), QVariant(QStringLiteral("sim")), true, true},
        {"embed a number", QVariant(0), QVariant(0), false, true},
    };
    for (const Row& row : rows) {
        {
            QSettings settings;
            settings.clear();
            if (row.tempoMIDI.isValid())
                settings.setValue(QStringLiteral("exportTempoMIDI"), row.tempoMIDI);
            if (row.embed.isValid())
                settings.setValue(QStringLiteral("aafEmbedAudio"), row.embed);
        }
        FakeModel model;
        EXPECT_EQ(model->exportTempoMIDI(), row.expectTempoMIDI) << row.what;
        EXPECT_EQ(model->aafEmbedAudio(), row.expectEmbed) << row.what;
    }
}

TEST_F(TapegroveModelTest, FoldersAreRememberedWhileTheyExist)
{
    const QString kept = folders.root() + QStringLiteral("/saida");
    const QString gone = folders.root() + QStringLiteral("/apagada");
    QDir().mkpath(kept);
    {
        QSettings settings;
        settings.setValue(QStringLiteral("destination"), gone);
        settings.setValue(QStringLiteral("abletonDestination"), kept);
    }
    {
        FakeModel model;
        EXPECT_FALSE(model->destination());
        EXPECT_EQ(model->abletonDestination(), kept);
        EXPECT_EQ(QSettings().value(QStringLiteral("destination")).toString(), gone); // left until assigned
        EXPECT_EQ(TapegroveModel::savedFolder(QStringLiteral("abletonDestination")), kept);
        EXPECT_FALSE(TapegroveModel::savedFolder(QStringLiteral("imagesDestination")));

        model->setDestination(kept);
        model->setAbletonDestination(std::nullopt);
        model->setExportTempoMIDI(true);
        model->setAafEmbedAudio(true); // unchanged, still written
        EXPECT_FALSE(QSettings().contains(QStringLiteral("abletonDestination")));
        EXPECT_TRUE(QSettings().contains(QStringLiteral("aafEmbedAudio")));
    }
    FakeModel again;
    EXPECT_EQ(again->destination(), kept);
    EXPECT_FALSE(again->abletonDestination());
    EXPECT_TRUE(again->exportTempoMIDI());
}

TEST_F(TapegroveModelTest, VolumeInfo)
{
    EXPECT_FALSE(TapegroveModel::volumeInfo(std::nullopt));
    EXPECT_FALSE(TapegroveModel::volumeInfo(folders.root() + QStringLiteral("/nao/existe")));
    const std::optional<TapegroveModel::VolumeInfo> root = TapegroveModel::volumeInfo(QStringLiteral("/"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isSystem);
    EXPECT_FALSE(root->name.isEmpty());
}

TEST_F(TapegroveModelTest, ViewsCanWriteOnlyTheFieldsTheyEdit)
{
    FakeModel model;
    const QMetaObject& meta = TapegroveModel::staticMetaObject;
    const struct {
        const char* name;
        bool writable;
    } rows[] = {
        {"choices", false},    {"busy", false},           {"progress", false},      {"status", false},
        {"log", false},        {"waves", false},          {"wavesProgress", false}, {"groups", false},
        {"scenes", false},     {"damage", false},         {"mixerStates", false},   {"sessionDirty", false},
        {"lastExport", false}, {"selectedProject", true}, {"selectedTracks", true}, {"expanded", true},
        {"hideTiny", true},    {"inspected", true},       {"activeScene", true},    {"destination", true},
        {"mainTab", true},     {"showExport", true},      {"renamingSong", true},   {"combineName", true},
    };
    for (const auto& row : rows) {
        const int index = meta.indexOfProperty(row.name);
        ASSERT_GE(index, 0) << row.name;
        EXPECT_EQ(meta.property(index).isWritable(), row.writable) << row.name;
        EXPECT_TRUE(meta.property(index).hasNotifySignal()) << row.name;
    }
}

TEST_F(TapegroveModelTest, RefusesToStartWithoutAService)
{
    for (int missing = 0; missing < 5; ++missing) {
        ModelServices services;
        services.previewPlayer = std::make_unique<testkit::FakePreviewPlayer>();
        services.mixer = std::make_unique<testkit::FakeMixerEngine>();
        services.waveforms = std::make_shared<testkit::FakeWaveformBuilder>();
        services.panels = std::make_shared<testkit::FakeFilePanel>();
        services.reveal = std::make_shared<testkit::FakeRevealService>();
        switch (missing) {
            case 0:
                services.previewPlayer.reset();
                break;
            case 1:
                services.mixer.reset();
                break;
            case 2:
                services.waveforms.reset();
                break;
            case 3:
                services.panels.reset();
                break;
            default:
                services.reveal.reset();
                break;
        }
        EXPECT_THROW(TapegroveModel{std::move(services)}, std::invalid_argument) << missing;
    }
}

TEST_F(TapegroveModelTest, ChoiceFollowsTheSelection)
{
    FakeModel model;
    testkit::internals(*model).library().setChoices({ProjectChoice{nullptr, song(QStringLiteral("a-0"), {})},
                                                     ProjectChoice{nullptr, song(QStringLiteral("a-1"), {})}});
    EXPECT_FALSE(model->choice());
    model->setSelectedProject(QStringLiteral("a-1"));
    ASSERT_TRUE(model->choice());
    EXPECT_EQ(model->choice()->id(), QStringLiteral("a-1"));
    EXPECT_EQ(model->choice(), &model->choices()[1]); // the stored entry, not a copy
    testkit::internals(*model).library().setChoices({ProjectChoice{nullptr, song(QStringLiteral("a-0"), {})}});
    EXPECT_FALSE(model->choice());
}

TEST_F(TapegroveModelTest, MixerProgressReachesStatusAndLogButLeavesForeignBusy)
{
    FakeModel model;
    testkit::internals(*model).jobStatus().setBusy(true); // an export run holds it
    model.mixer->prepare(nullptr, song(QStringLiteral("a-0"), {}), MixerState(), nullptr);
    model.mixer->reportProgress(0.25, QStringLiteral("Decodificando…"));
    model.mixer->failPreparation(QStringLiteral("falhou"));
    EXPECT_EQ(model->progress(), 0.0);
    EXPECT_EQ(model->status(), QStringLiteral("falhou"));
    EXPECT_EQ(model->log(), QStringLiteral("Decodificando…\nfalhou\n"));
    EXPECT_TRUE(model->busy());
}

TEST_F(TapegroveModelTest, MixerPositionFeedsThePlayheadOnlyUnderTheMixerTransport)
{
    FakeModel model;
    model.mixer->movePosition(3.0);
    EXPECT_FALSE(model.player->mixerPosition());
    testkit::internals(*model).mixerWiring().setMixerTransport(true);
    model.mixer->movePosition(4.5);
    EXPECT_EQ(model.player->mixerPosition(), 4.5);
}

TEST_F(TapegroveModelTest, PlayersHandTheTransportOver)
{
    FakeModel model;
    testkit::internals(*model).mixerWiring().setMixerTransport(true);
    model.player->setMixerPosition(2.0);
    model.player->startPlaying(10);
    EXPECT_TRUE(model.mixer->calls.contains(QStringLiteral("suspendForPreview")));
    EXPECT_FALSE(model->mixerTransport());
    EXPECT_FALSE(model.player->mixerPosition());

    model.mixer->prepare(nullptr, song(QStringLiteral("a-0"), {}), MixerState(), nullptr);
    model.mixer->completePreparation();
    const int stops = model.player->stopCount;
    model.mixer->play();
    EXPECT_EQ(model.player->stopCount, stops + 1);
    EXPECT_FALSE(model.player->playing());
}

TEST_F(TapegroveModelTest, TimelineClicksSeekTheMixerWithinTheSong)
{
    FakeModel model;
    MusicProject project =
        song(QStringLiteral("a-0"), {vtrack(1, 1, {event(0, 441000, 0, QStringLiteral("TAKE0001"))})});
    testkit::internals(*model).library().setChoices({ProjectChoice{nullptr, project}});
    model->setSelectedProject(project.id);
    struct Row {
        double requested;
        double cue;
    };
    for (const Row row : {Row{-5, 0}, Row{std::nan(""), 0}, Row{3.5, 3.5}, Row{99, 10}}) {
        model.player->onProjectSeek(row.requested);
        EXPECT_EQ(model->mixerCue(), row.cue) << row.requested;
        EXPECT_EQ(model.player->mixerPosition(), row.cue) << row.requested;
    }
}

} // namespace
} // namespace tapegrove
