/*
 * Shows two switches for who may reach the user and stores what they are set to. The frame is
 * built once per set of texts, and later settings changes only move the switches that already
 * exist. A tap goes through setReach to storeReach, which changes one field and lets the run code
 * re-plan, and the watched settings then bring the stored value back to the switch.
 */
#include "features/settings/reach_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "run/reschedule.h"
#include "state/settings_notifier.h"
#include "theme/tokens.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/rows.h"

#include <QVBoxLayout>

namespace quill::features::settings {

namespace {

// The switch's value and the settings that store it.
QCoro::Task<> storeReach(platform::ProviderContainer* container, bool starred, bool value) {
    // `starred` picks the field: with starred false and value true, reachRepeatCallers becomes
    // true and reachStarred keeps its value. The change edits a copy of the settings it is handed,
    // not a snapshot taken at the tap.
    const quill::run::SettingsChange change = [starred, value](const state::AppSettings& s) {
        state::AppSettings next = s;
        if (starred)
            next.reachStarred = value;
        else
            next.reachRepeatCallers = value;
        return next;
    };
    co_await quill::run::changeSettingsAndReschedule(*container, change);
}

}  // namespace

ReachScreen::ReachScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                         QWidget* parent)
    : QWidget(parent), m_container(container) {
    QWidget* host = common::hostIn(this);
    QLayout* hostLayout = host->layout();

    // Starts null, so the first run always builds the frame. The closure owns its copy and is
    // `mutable` so that it can remember the texts between runs.
    std::shared_ptr<const l10n::AppLocalizations> shownTexts;
    m_consumer.emplace(
        container, [this, hostLayout, onBack, shownTexts](platform::Ref& ref) mutable {
            const auto texts = ref.watch(l10n::textsProvider);
            const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
            if (texts != shownTexts) {
                // A new language: the frame is built again with the new texts. Nothing on
                // this screen holds typed input.
                shownTexts = texts;
                // The member pointers below refer to widgets removed here, so all four are
                // assigned again before the switches are used.
                common::clearLayout(hostLayout);
                m_intro = new ui::KitLabel(texts->reachIntro(), theme::FocusType::body(),
                                           &theme::Palette::inkSoft);
                m_starred = new ui::ToggleRow(texts->reachStarred(), texts->reachStarredCaption(),
                                              settings->reachStarred,
                                              [this](bool v) { setReach(true, v); });
                m_repeat = new ui::ToggleRow(texts->reachRepeat(), texts->reachRepeatCaption(),
                                             settings->reachRepeatCallers,
                                             [this](bool v) { setReach(false, v); });
                m_footer = new ui::KitLabel(texts->reachFooter(), theme::FocusType::caption(),
                                            &theme::Palette::inkSoft);
                auto* frame = new common::ScreenWithFooter(
                    new ui::TopBar(texts->scenesWhoCanReach(), {}, onBack),
                    {common::pageColumn(
                        {m_intro, new ui::ListGroup({m_starred, m_repeat}), m_footer}, 16)});
                hostLayout->addWidget(frame);
            }
            // Runs on every pass, also when only the settings changed, so the switches follow the
            // stored values without a rebuild.
            m_starred->setValue(settings->reachStarred);
            m_repeat->setValue(settings->reachRepeatCallers);
        });
}

ReachScreen::~ReachScreen() = default;

void ReachScreen::setReach(bool starred, bool value) {
    // Neither switch is set here; it follows once the stored settings change.
    common::launch(this, storeReach(&m_container, starred, value));
}

QWidget* reachScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    return new ReachScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::settings
