// Pictures of the mixer console for review, in the build folder.
#include "playback/mixer_meter_reading.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/mixer/mixer_channel_strip.h"
#include "ui/mixer/mixer_console.h"
#include "ui/mixer/mixer_tab.h"
#include "ui/screenshot_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::event;
using testkit::song;
using testkit::vtrack;

// Meters glide for 35 ms: a little longer than the shared pause.
void shoot(QWidget& widget, const QString& name)
{
    // These 30 ms come before testkit::shoot's own pause, so a meter glide started just before has
    // ended when the picture is taken.
    QTest::qWait(30);
    testkit::shoot(widget, name);
}

// Builds a 14-track song, fills three scenes and a mixer with a muted channel, a soloed and panned
// one, a changed V-Track, one without a dB value and a −4.5 dB master, then photographs the tab
// idle, preparing, ready with meters, narrow, and one strip.
TEST(MixerScreenshots, TabStripsAndStates)
{
    testkit::UserFolders folders;
    testkit::FakeModel model;
    std::vector<AudioTrack> tracks;
    for (int track = 1; track <= 14; ++track) {
        // 44100 * 200 samples is 200 seconds at 44.1 kHz.
        tracks.push_back(vtrack(track, 1, {event(0, 44100 * 200, 0, "T")}));
        // Tracks 3, 6, 9 and 12 get a second V-Track, so the list holds 18 entries.
        if (track % 3 == 0)
            tracks.push_back(vtrack(track, 2, {event(44100 * 20, 44100 * 180, 0, "U")}));
    }
    tracks[0].name = QStringLiteral("Bumbo");
    tracks[1].name = QStringLiteral("Caixa");
    MusicProject project = song(QStringLiteral("s"), tracks);
    project.name = QStringLiteral("Balada");
    testkit::listAndSelect(*model, {project}, project.id);
    MixScene saved;
    // Every V-Track slot of the scene is set to 1.
    saved.vtracks.fill(1);
    MixScene first = saved;
    first.index = 1;
    first.lastUsed = true;
    MixScene second = saved;
    second.index = 2;
    testkit::internals(*model).selectedSong().setScenes({saved, first, second});
    model->editMixerChannel(2, [](MixerChannel& channel) { channel.mute = true; });
    model->editMixerChannel(4, [](MixerChannel& channel) {
        channel.solo = true;
        channel.pan = -0.4f;
    });
    model->editMixerChannel(5, [](MixerChannel& channel) { channel.vtrack = 3; });
    model->editMixerChannel(7, [](MixerChannel& channel) { channel.decibels = std::nullopt; });
    model->editMixer([](MixerState& state) { state.masterDB = -4.5f; });
    // Applies the scene marked last used, so its button shows as selected.
    model->mixerScene(first);

    MixerTab tab(*model);
    tab.resize(1140, 760);
    tab.show();
    shoot(tab, QStringLiteral("mixer-tab"));

    model->prepareMixer(false);
    shoot(tab, QStringLiteral("mixer-tab-preparing"));
    // The fake mixer finishes preparing, so the bar reads ready, and its position moves to 62.5
    // seconds.
    model.mixer->completePreparation();
    model.mixer->movePosition(62.5);
    const float peaks[] = {0.8f, 0.5f, 0.0f, 0.3f, 1.2f, 0.05f, 0.6f, 0.0f, 0.2f, 0.4f, 0.7f, 0.1f, 0.9f, 0.02f};
    for (int i = 0; i < 14; ++i)
        model.mixer->reading(i).update(peaks[i], 0.2);
    // An amplitude above 1.0 makes this reading clip, so its held line is drawn red.
    model.mixer->reading(MixerEngine::kLevels - 1).update(1.1f, 0.2);
    model.mixer->masterReading(0).update(0.7f, 0.2);
    model.mixer->masterReading(1).update(0.65f, 0.2);
    // Zoom 2 is above the 0.01 threshold, so the scroll slider appears in the picture.
    tab.setZoom(2);
    shoot(tab, QStringLiteral("mixer-tab-ready"));

    tab.resize(820, 700);
    shoot(tab, QStringLiteral("mixer-tab-narrow"));

    MixerChannelStrip& strip = *tab.console()->strip(4);
    shoot(strip, QStringLiteral("mixer-channel-strip"));
}

} // namespace
} // namespace tapegrove
