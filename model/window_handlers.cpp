#include "model/window_handlers.h"

#include "model/model_text.h"
#include "model/tapegrove_model.h"
#include "playback/mixer_engine.h"
#include "playback/preview_player.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace tapegrove {

WindowHandlers::WindowHandlers(TapegroveModel& model, QObject* parent) : QObject(parent), m_model(model)
{
    connect(&model, &TapegroveModel::selectedProjectChanged, this, &WindowHandlers::selectionChanged);
    connect(&model, &TapegroveModel::mainTabChanged, this, &WindowHandlers::mainTabChanged);
}

void WindowHandlers::selectionChanged()
{
    m_model.setSelectedTracks({});
    m_model.previewPlayer().stop();
    m_model.loadGroups();
}

void WindowHandlers::mainTabChanged()
{
    if (m_model.mainTab() == TapegroveModel::MainTab::Mixer)
        m_model.activateMixerTransport();
}

void WindowHandlers::windowClosing()
{
    m_model.previewPlayer().stop();
    m_model.unloadMixer();
}

void WindowHandlers::readCommandLine(const QStringList& arguments)
{
    if (m_commandLineRead)
        return;
    m_commandLineRead = true;
    const QLatin1String destination("--destino=");
    const QLatin1String ableton("--ableton=");
    QStringList images;
    // Only the first of each folder option counts.
    bool destinationSet = false;
    bool abletonSet = false;
    for (const QString& argument : arguments) {
        if (argument.startsWith(destination)) {
            if (!std::exchange(destinationSet, true))
                m_model.setDestination(QDir::cleanPath(QFileInfo(argument.mid(destination.size())).absoluteFilePath()));
        } else if (argument.startsWith(ableton)) {
            if (!std::exchange(abletonSet, true))
                m_model.setAbletonDestination(
                    QDir::cleanPath(QFileInfo(argument.mid(ableton.size())).absoluteFilePath()));
        } else if (!argument.startsWith(QLatin1String("--"))) {
            // Other options ("--cd-teste=CD.iso") are the CD reader's, not images to load.
            const QString extension = QFileInfo(argument).suffix().toLower();
            if (extension == QLatin1String("ibp") || extension == QLatin1String("ibq")
                || extension == QLatin1String("vsimg") || extension == QLatin1String("iso"))
                images.append(QDir::cleanPath(QFileInfo(argument).absoluteFilePath()));
        }
    }
    if (!images.isEmpty())
        m_model.load(images);
}

bool WindowHandlers::cancelVisible() const
{
    return m_model.busy() && m_model.status() != ModelText::text("Lendo imagens…");
}

void WindowHandlers::cancelClicked()
{
    // Suspending a preparation cancels it, and the mixer then reports the
    // cancellation, which releases the busy state it took.
    if (m_model.mixer().preparing())
        m_model.mixer().suspendForPreview();
    else
        m_model.cancellation()->cancel();
}

} // namespace tapegrove
