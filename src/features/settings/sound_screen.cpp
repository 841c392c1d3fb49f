/*
 * Builds the sound settings page and builds it again from scratch whenever the watched texts or
 * settings change. A switch hands a small change function to changeSettingsAndReschedule, and the
 * page follows once settingsProvider reports the new settings. The alarm service and the app
 * blocker are read but not watched, so a change in them shows only at the next build. Their
 * sections appear only if the service exists and says it can do the job. The test alarm and the
 * vibration sheet go straight to the alarm service and leave the settings alone.
 */
#include "features/settings/sound_screen.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "run/alarm_plan.h"
#include "run/alarms.h"
#include "run/followers.h"
#include "run/reschedule.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "state/settings_notifier.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::settings {

SoundScreen::SoundScreen(platform::ProviderContainer& container, std::function<void()> onBack,
                         std::function<void(const QString&)> push, QWidget* parent)
    : QWidget(parent), m_container(container), m_push(std::move(push)) {
    QWidget* host = common::hostIn(this);
    QLayout* hostLayout = host->layout();
    // The callback can run many times, so it captures onBack by value and hands a copy to the top
    // bar of each build. The host layout is made once, outside, and is the part that stays between
    // builds.
    m_consumer.emplace(container, [this, hostLayout, onBack](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const state::AppSettingsPtr s = ref.watch(state::settingsProvider);
        // Emptied before the new widgets are made, because the end of this callback adds a
        // complete page to the same layout.
        common::clearLayout(hostLayout);
        platform::ProviderContainer* c = &m_container;
        // One switch for one bool field of the settings.
        auto toggle = [this, c](const QString& title, const QString& caption, bool value,
                                bool state::AppSettings::*field) {
            // The member pointer picks the one bool this row controls. With
            // &AppSettings::libraryMode and on = true, the change copies the settings it is given,
            // sets libraryMode and returns the copy with the other fields untouched.
            auto* row = new ui::ToggleRow(title, caption, value, [this, c, field](bool on) {
                // A function and not a finished settings value: it works on the settings passed to
                // it when it is applied, not on the snapshot this page was built from, which could
                // be older and would carry stale fields along.
                std::function<state::AppSettings(const state::AppSettings&)> change =
                    [field, on](const state::AppSettings& s) {
                        state::AppSettings next = s;
                        next.*field = on;
                        return next;
                    };
                common::launch(this,
                               quill::run::changeSettingsAndReschedule(*c, std::move(change)));
            });
            return row;
        };
        QList<QWidget*> children;
        children.push_back(new ui::SectionLabel(texts->settingsSounds()));
        // The caption of the second switch depends on libraryMode, a switch further down. It stays
        // in step because a settings change rebuilds the whole page and not just the row that was
        // tapped.
        children.push_back(new ui::ListGroup(
            {toggle(texts->settingsOneMinuteWarning(), texts->settingsOneMinuteWarningCaption(),
                    s->oneMinuteWarning, &state::AppSettings::oneMinuteWarning),
             toggle(texts->settingsKeepAlerting(),
                    s->libraryMode ? texts->settingsKeepAlertingCaptionLonger()
                                   : texts->settingsKeepAlertingCaptionLouder(),
                    s->keepAlerting, &state::AppSettings::keepAlerting)}));

        children.push_back(new ui::SectionLabel(texts->settingsQuietPlaces()));
        QList<QWidget*> quiet = {toggle(texts->settingsLibraryMode(),
                                        texts->settingsLibraryModeCaption(), s->libraryMode,
                                        &state::AppSettings::libraryMode)};
        // Cleared on each build, since the row made by the previous build is gone by now. If
        // vibration is not offered this time, vibrationRow() then answers null and not a stale
        // pointer.
        m_vibration = nullptr;
        auto alarms = m_container.read(quill::run::alarmsProvider);
        // The service can be null, so that is tested before canVibrate() is called.
        if (alarms && alarms->canVibrate()) {
            QStringList parts;
            for (const auto& [channel, marks] : quill::run::vibrationMarks()) {
                // The summary names just these three channels to stay short; the sheet behind the
                // row lists every channel.
                if (channel != "focus" && channel != "break" && channel != "cue") continue;
                // Takes the first word of the channel's label and puts the pattern after it. A
                // label "Focus ends" with the pattern "– –" would give "Focus – –", and the parts
                // are then joined with dots.
                parts << marks.second.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') +
                             marks.first;
            }
            m_vibration = new ui::NavRow(
                ui::FocusIcons::vibrate, texts->settingsVibrationPatterns(),
                parts.join(QStringLiteral(" · ")), std::nullopt, [this, c] {
                    ui::showFocusSheetAny(
                        this, [c](const ui::SheetHandle&) { return vibrationPatternsSheet(*c); },
                        {});
                });
            quiet.push_back(m_vibration);
        }
        children.push_back(new ui::ListGroup(quiet));

        children.push_back(new ui::SectionLabel(texts->settingsVoice()));
        children.push_back(new ui::ListGroup({toggle(
            texts->settingsVoiceAnnouncements(),
            s->libraryMode ? texts->settingsVoiceLibraryCaption() : texts->settingsVoiceCaption(),
            s->voiceAnnouncements, &state::AppSettings::voiceAnnouncements)}));

        children.push_back(new ui::SectionLabel(texts->presetIconMusic()));
        children.push_back(new ui::ListGroup(
            {toggle(texts->settingsOpenPlaylists(), texts->settingsOpenPlaylistsCaption(),
                    s->openMusic, &state::AppSettings::openMusic)}));

        auto blocker = m_container.read(quill::run::appBlockerProvider);
        if (blocker && blocker->canBlock()) {
            // A count needs both the switch on and a list with entries. With blockApps on and
            // three apps the row shows the text for 3; with blockApps on and an empty list it
            // shows the "off" text.
            const QString value =
                s->blockApps && !s->blockedApps.empty()
                    ? texts->blockAppsCount(static_cast<int64_t>(s->blockedApps.size()))
                    : texts->commonOff();
            auto* blockApps = new ui::NavRow(ui::FocusIcons::lock, texts->blockAppsTitle(),
                                             texts->blockAppsCaption(), value, [this] {
                                                 // The push function may be empty, and calling an
                                                 // empty std::function throws, so the tap then does
                                                 // nothing.
                                                 if (m_push)
                                                     m_push(QStringLiteral("/settings/block-apps"));
                                             });
            children.push_back(new ui::SectionLabel(texts->blockAppsTitle()));
            children.push_back(new ui::ListGroup({blockApps}));
        }

        children.push_back(new ui::SectionLabel(texts->presetIconScreen()));
        children.push_back(new ui::ListGroup(
            {toggle(texts->settingsKeepScreenOn(), texts->settingsKeepScreenOnCaption(),
                    s->keepScreenOn, &state::AppSettings::keepScreenOn)}));

        m_test = new ui::SecondaryButton(
            texts->settingsTestAlarm(), [this] { common::launch(this, testAlarm()); },
            ui::FocusIcons::bell);
        children.push_back(m_test);
        hostLayout->addWidget(
            new common::ScreenWithFooter(new ui::TopBar(texts->settingsSoundAndCues(), {}, onBack),
                                         {common::pageColumn(children, 12)}));
    });
}

SoundScreen::~SoundScreen() = default;

// Rings the test alarm through the alarm service and shows the toast only after that call has
// finished without an exception.
QCoro::Task<> SoundScreen::testAlarm() {
    // The user can leave the page while the alarm call is awaited. The QPointer turns null when
    // the screen is destroyed, so it must be checked before any use of `this` after the co_await.
    QPointer<SoundScreen> self(this);
    platform::ProviderContainer* c = &m_container;
    // The provider holds a clock function, hence the second pair of brackets that calls it for the
    // current time.
    const double now = c->read(state::clockProvider)();
    co_await c->read(quill::run::alarmsProvider)->test(now);
    if (!self) co_return;
    ui::showToast(this, c->read(l10n::textsProvider)->settingsTestAlarmSnack(), std::nullopt, false,
                  ui::FocusIcons::bell);
}

// The content is created without a parent, so the caller has to put it into a sheet or another
// owner.
QWidget* vibrationPatternsSheet(platform::ProviderContainer& container) {
    const auto texts = container.read(l10n::textsProvider);
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 0, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new ui::SheetTitle(texts->settingsVibrationPatterns(),
                                         texts->settingsVibrationPatternsSubtitle()));
    QList<QWidget*> rows;
    // The row taps run after this function has returned, so they keep a pointer to the container,
    // which must outlive the sheet.
    platform::ProviderContainer* c = &container;
    for (const auto& [channel, marks] : quill::run::vibrationMarks()) {
        auto* label =
            new ui::KitLabel(marks.second, theme::FocusType::bodyStrong(), &theme::Palette::ink);
        auto* pattern = new ui::KitLabel(marks.first, theme::FocusType::bodyStrong(),
                                         &theme::Palette::focusInk);
        auto* glyph = new ui::FocusIcon(ui::FocusIcons::vibrate, 20);
        // An own copy of the channel key for the tap, which fires long after the loop variables
        // are gone.
        const std::string ch = channel;
        auto* row = new ui::ListRow({label, pattern, glyph}, {}, std::nullopt,
                                    texts->settingsFeel(marks.second));
        // All spare width goes to the first item, the label, which pushes the pattern and the
        // glyph to the end of the row.
        row->row()->setStretch(0, 1);
        row->setRowTap(
            [row, c, ch] { common::launch(row, c->read(quill::run::alarmsProvider)->feel(ch)); });
        rows.push_back(row);
    }
    layout->addWidget(new ui::ListGroup(rows));
    return content;
}

QWidget* soundScreen(const platform::ScreenContext& ctx) {
    // The callbacks hold the router itself and not ctx, which is only borrowed for this call.
    platform::Router* router = &ctx.router;
    return new SoundScreen(
        ctx.container, [router] { router->pop(); },
        [router](const QString& location) { router->push(location); });
}

}  // namespace quill::features::settings
