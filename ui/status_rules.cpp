#include "ui/status_rules.h"

#include "model/model_text.h"
#include "model/tapegrove_model.h"
#include "playback/preview_player.h"
#include "ui/ui_text.h"

#include <QFileInfo>

namespace tapegrove {

StatusState statusState(const TapegroveModel& model)
{
    StatusState state;
    state.busy = model.busy();
    state.progress = model.progress();
    state.status = model.status();
    state.wavesProgress = model.wavesProgress();
    state.previewError = model.previewPlayer().errorMessage();
    state.lastProject = model.lastLiveSet();
    state.lastExport = model.lastExport();
    return state;
}

JobIndicator StatusRules::indicator(const StatusState& s)
{
    if (s.busy)
        return JobIndicator::Job;
    if (s.wavesProgress < 1)
        return JobIndicator::Waveforms;
    return JobIndicator::None;
}

bool StatusRules::cancelVisible(const StatusState& s)
{
    // The model's own text for a load, as it sets it.
    return s.busy && s.status != ModelText::text("Lendo imagens…");
}

QString StatusRules::wavesCaption()
{
    return uiText("Desenhando formas de onda…");
}

QString StatusRules::statusText(const StatusState& s)
{
    return statusIsError(s) ? s.previewError : s.status;
}

bool StatusRules::statusIsError(const StatusState& s)
{
    return !s.previewError.isEmpty();
}

ProjectButton StatusRules::projectButton(const QString& path)
{
    const QString extension = QFileInfo(path).suffix();
    if (extension == QLatin1String("als"))
        return {uiText("Abrir no Ableton"), true};
    if (extension == QLatin1String("aaf"))
        return {uiText("Mostrar AAF"), false};
    if (extension == QLatin1String("fcpxml"))
        return {uiText("Mostrar XML do Logic"), false};
    return {uiText("Mostrar DAWproject"), false};
}

QString StatusRules::exportButtonTitle()
{
    return uiText("Mostrar no gerenciador de arquivos");
}

} // namespace tapegrove
