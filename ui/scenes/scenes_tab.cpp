/*
 * Builds the scenes page as one scrolling column holding a notice, a grid of scene cards and the
 * detail panel of the active scene. Six model signals all lead to refresh. refresh first runs
 * syncCards, which keeps exactly one SceneCard per scene index in m_cards and puts the grid in
 * list order. It then sets each card's look and the detail panel from SceneRules. A card click
 * toggles the model's active scene, and the change returns through activeSceneChanged into
 * refresh.
 */
#include "ui/scenes/scenes_tab.h"

#include "model/tapegrove_model.h"
#include "ui/plain_text.h"
#include "ui/scenes/adaptive_grid_layout.h"
#include "ui/scenes/scene_card.h"
#include "ui/scenes/scene_detail.h"
#include "ui/scenes/scene_rules.h"
#include "ui/scrolling_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tapegrove {

ScenesTab::ScenesTab(TapegroveModel& model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
    , m_notice(new PlainLabel(SceneRules::noScenesNotice()))
    , m_cardBox(new QWidget)
    , m_cardGrid(new AdaptiveGridLayout(170, 10, AdaptiveGrid::CellAlignment::Centre, m_cardBox))
    , m_detail(new SceneDetail(model))
{
    QVBoxLayout* column = scrollingColumn(*this, 16);
    m_notice->setForegroundRole(QPalette::PlaceholderText);
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);
    column->addWidget(m_cardBox);
    column->addWidget(m_detail);
    column->addStretch(1);

    // Every listed signal triggers the same full refresh, so a change to scenes, groups, busy
    // state, choices or the selected project restyles all cards and the panel together.
    for (const auto signal :
         {&TapegroveModel::scenesChanged, &TapegroveModel::activeSceneChanged, &TapegroveModel::groupsChanged,
          &TapegroveModel::busyChanged, &TapegroveModel::choicesChanged, &TapegroveModel::selectedProjectChanged})
        connect(&model, signal, this, &ScenesTab::refresh);
    // Runs once at construction so a tab built over a model that already holds scenes shows their
    // cards at once, without waiting for a signal.
    refresh();
}

// Walks the model's scene list in order and maps each index to its card. Indexes with no card are
// skipped, and a repeated index adds its card only once, so the result matches the grid's order.
std::vector<SceneCard*> ScenesTab::cards() const
{
    std::vector<SceneCard*> shown;
    for (const MixScene& scene : m_model.scenes()) {
        SceneCard* found = card(scene.index);
        if (found && std::find(shown.begin(), shown.end(), found) == shown.end())
            shown.push_back(found);
    }
    return shown;
}

SceneCard* ScenesTab::card(int sceneIndex) const
{
    const auto found = m_cards.find(sceneIndex);
    return found == m_cards.end() ? nullptr : found->second;
}

void ScenesTab::syncCards()
{
    const SceneList& scenes = m_model.scenes();
    const auto listed = [&scenes](int index) {
        return std::any_of(scenes.begin(), scenes.end(), [index](const MixScene& s) { return s.index == index; });
    };
    // Drops the cards whose index has left the model's list. erase returns the next iterator, so
    // the loop advances only when it keeps an entry.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (listed(it->first)) {
            ++it;
            continue;
        }
        m_cardGrid->removeWidget(it->second);
        // deleteLater defers destruction to the event loop, so the widget is still valid for the
        // rest of this call.
        it->second->deleteLater();
        it = m_cards.erase(it);
    }
    for (const MixScene& scene : scenes) {
        // An index that already has a card keeps it, so a scene whose content changes reuses the
        // same widget and only gets a new look later in refresh.
        if (m_cards.count(scene.index))
            continue;
        auto* card = new SceneCard(scene.index, m_cardBox);
        // Clicking toggles the active scene: with scene 2 active, clicking card 2 clears it to an
        // empty OptionalIndex, while clicking card 1 makes 1 active.
        connect(card, &SceneCard::clicked, this, [this, index = scene.index] {
            const OptionalIndex active = m_model.activeScene();
            m_model.setActiveScene(active == index ? OptionalIndex{} : OptionalIndex{index});
        });
        m_cards.emplace(scene.index, card);
    }
    // The grid follows the list's order; the cards themselves stay.
    const std::vector<SceneCard*> wanted = cards();
    std::vector<SceneCard*> placed;
    // Reads the grid's current order so the grid is only rebuilt when it differs from the list
    // order.
    for (int i = 0; i < m_cardGrid->count(); ++i)
        placed.push_back(static_cast<SceneCard*>(m_cardGrid->itemAt(i)->widget()));
    if (placed != wanted) {
        for (SceneCard* card : placed)
            m_cardGrid->removeWidget(card);
        for (SceneCard* card : wanted) {
            // Cards are re-added in list order; show is needed because a child created after its
            // parent is visible stays hidden in Qt until shown.
            m_cardGrid->addWidget(card);
            card->show();
        }
    }
}

void ScenesTab::refresh()
{
    syncCards();
    const SceneList& scenes = m_model.scenes();
    // SceneRules decides from the count alone; with zero scenes, or only scene 0, the notice
    // stays, and with two scenes it hides.
    m_notice->setVisible(SceneRules::showsNoScenesNotice(scenes.size()));
    const SceneRules::ColorMap colors = SceneRules::colorMap(m_model.groups());
    const OptionalIndex active = m_model.activeScene();
    for (const MixScene& scene : scenes) {
        const SceneContent content = m_model.content(scene);
        // at cannot miss here because syncCards has just made a card for every listed index.
        m_cards.at(scene.index)->setLook(SceneRules::card(scene, content, colors, active == scene.index));
    }
    const std::optional<MixScene> shown = m_model.activeSceneValue();
    // The panel is filled only when the model has an active scene value; otherwise it is hidden
    // and keeps its last contents.
    if (shown)
        m_detail->setScene(*shown, SceneRules::detail(*shown, m_model.content(*shown), colors, m_model.busy()));
    m_detail->setVisible(shown.has_value());
    // Makes the grid lay its cards out again after their looks were replaced.
    m_cardGrid->invalidate();
}

} // namespace tapegrove
