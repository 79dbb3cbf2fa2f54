#pragma once

#include "cdread/cd_reader.h"
#include "testing/model_songs.h"
#include "testing/user_folders.h"
#include "ui/tapegrove_app.h"

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#ifndef DISCREADER_PATH
#error "tests of the CD road set DISCREADER_PATH to the discreader of the build"
#endif

namespace tapegrove::testkit {

// The application on the desktop's services, with a CD reader that offers
// `disc` as the test disc, copies it with the build's discreader into
// `images`, and makes the sectors `badSectors` (A-B) unreadable when given.
inline AppServices testDiscServices(const QString& disc, const QString& images, const QString& work,
                                    const QString& badSectors = {})
{
    AppServices services = desktopServices();
    QStringList arguments{QStringLiteral("tapegrove"), QStringLiteral("--cd-teste=") + disc,
                          QStringLiteral("--imagens=") + images};
    if (!badSectors.isEmpty())
        arguments.append(QStringLiteral("--simular-ruins=") + badSectors);
    services.model.cdReader = [arguments, work](TapegroveModel&) {
        CDReaderSetup setup;
        setup.arguments = arguments;
        setup.helper = [] { return QStringLiteral(DISCREADER_PATH); };
        setup.workRoot = work;
        setup.ejectSettleMs = 10;
        return std::make_unique<CDReader>(std::move(setup));
    };
    return services;
}

// The button of `sheet` with this text that is on show.
inline QPushButton* shownButton(const QDialog& sheet, const QString& text)
{
    for (QPushButton* button : sheet.findChildren<QPushButton*>())
        if (button->text() == text && button->isVisibleTo(&sheet))
            return button;
    ADD_FAILURE() << "no button " << text.toStdString() << " on show";
    return nullptr;
}

// Copies the test disc from the window's read-CD sheet, which is up, and
// waits until the copy is over and its image loaded.
inline void copyTestDisc(TapegroveApp& app, const QDialog& sheet)
{
    CDReader& reader = *app.model().cdReader();
    ASSERT_TRUE(waitUntil([&] { return !reader.scanning() && reader.selected().has_value(); }));
    QPushButton* start = shownButton(sheet, QStringLiteral("Ler CD"));
    ASSERT_TRUE(start);
    start->click();
    ASSERT_TRUE(waitUntil([&] { return reader.phase().kind == CDPhase::Kind::Done; }, 30000))
        << reader.phase().payload.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !app.model().busy(); }));
}

// Nine songs made from the demo's two that `model` holds, with long names,
// listed and the first selected: more than the combine list shows unscrolled.
inline void listNineDemoSongs(TapegroveModel& model)
{
    const ChoiceList demo = model.choices();
    ASSERT_EQ(demo.size(), 2u);
    std::vector<MusicProject> songs;
    for (int i = 0; i < 9; ++i) {
        MusicProject copy = demo[static_cast<std::size_t>(i % 2)].project;
        copy.id += QStringLiteral("-%1").arg(i);
        copy.name = QStringLiteral("Ensaio de sábado, tomada %1 da versão longa").arg(i + 1);
        songs.push_back(std::move(copy));
    }
    listAndSelect(model, songs, songs.front().id, demo.front().image);
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
}

} // namespace tapegrove::testkit
