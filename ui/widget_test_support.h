#pragma once

#include "model/tapegrove_model.h"
#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/model_songs.h"
#include "testing/song_values.h"
#include "testing/user_folders.h"
#include "ui/main_window.h"

#include <QStringList>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace tapegrove::testkit {

// A window over the fake model with every service present, recording what
// it reveals and opens.
struct WindowFixture : ::testing::Test {
    ~WindowFixture() override
    {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    std::unique_ptr<MainWindow> makeWindow(ShellFeatures features = ShellFeatures::all())
    {
        return std::make_unique<MainWindow>(
            *model, WindowServices{features, [this](const QString& path) { opened.append(path); }});
    }

    // Two songs of a blank image, the first selected and loaded.
    void listTwoSongs(bool firstSupported = true)
    {
        MusicProject first = song(QStringLiteral("a-0"), {vtrack(1, 1, {event(0, 44100, 0, "TAKE0001")})});
        first.name = QStringLiteral("Primeira");
        if (!firstSupported)
            first.mode = 3;
        MusicProject second = song(QStringLiteral("a-1"), {vtrack(2, 1, {event(0, 44100, 0, "TAKE0002")})});
        second.name = QStringLiteral("Segunda");
        listAndSelect(*model, {first, second}, first.id);
    }

    UserFolders folders;
    FakeModel model;
    QStringList opened;
    std::unique_ptr<MainWindow> window;
};

} // namespace tapegrove::testkit
