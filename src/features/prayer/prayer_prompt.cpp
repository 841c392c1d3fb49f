/*
 * Watches the prayer settings and, while active, looks on a timer for a prayer close to the
 * current time. A hit passes through three stages: check finds and marks it, a zero-delay timer
 * lets the running event finish, and ask shows the sheet. Only an explicit yes starts the pause
 * task given by the owner. The marks are shared by all prompts of the process, so a prompt created
 * later does not repeat a question.
 */
#include "features/prayer/prayer_prompt.h"

#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "prayer/prayer_notifier.h"
#include "prayer/prayer_times.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/sheet.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace quill::features::prayer {

namespace qp = quill::prayer;

QString prayerPromptLine(const l10n::AppLocalizations& t, qp::Salah salah, const QDateTime& at,
                         const QDateTime& now) {
    if (at > now) return t.prayerAt(qp::salahLabel(salah, t), util::fmtTimeOfDay(at));
    return t.prayerHasComeIn(qp::salahLabel(salah, t));
}

// The key is the instant in milliseconds and not the prayer's name, so the same prayer on the next
// day counts as new. The insertion both tests and marks in one step.
bool markPrayerAsked(const QDateTime& at) {
    static std::set<qint64> asked;
    return asked.insert(at.toMSecsSinceEpoch()).second;
}

PrayerBreakPrompt::PrayerBreakPrompt(platform::ProviderContainer& container,
                                     std::function<QCoro::Task<>()> onPause,
                                     platform::TimerService* timers, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_onPause(std::move(onPause)),
      m_timers(timers ? timers : &container.timers()) {
    setFixedSize(0, 0);
    // Without a loaded value the settings are empty and check finds nothing. During construction
    // the prompt is inactive, so the settings are only stored.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto& value = ref.watch(qp::prayerProvider);
        m_settings = value.valueOrNull() ? std::optional<qp::PrayerSettings>(*value.valueOrNull())
                                         : std::nullopt;
        if (m_active) check();
    });
}

QDateTime PrayerBreakPrompt::now() const {
    const double seconds = m_container.read(state::clockProvider)();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000));
}

// Setting the same state again returns early, so the timer's rhythm is not restarted. Activation
// also checks at once; otherwise a near prayer could wait up to 15 seconds.
void PrayerBreakPrompt::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    if (!active) {
        m_timer.cancel();
        return;
    }
    QPointer<PrayerBreakPrompt> self(this);
    m_timer = m_timers->periodic(15.0, [self] {
        if (self) common::guarded(self, [&] { self->check(); });
    });
    check();
}

bool PrayerBreakPrompt::check() {
    if (!m_active || !m_settings || !m_settings->place || !m_settings->suggestBreak) return false;
    const QDateTime current = now();
    const auto near = qp::prayerNear(m_settings->timesOn(current), current);
    if (!near) return false;
    // This must stay the last test, because it uses up the instant: marking before the other
    // conditions hold would silence a prayer that was never offered. A second check before the
    // sheet opens stops here too.
    if (!markPrayerAsked(near->second)) return false;
    QPointer<PrayerBreakPrompt> self(this);
    const auto [salah, at] = *near;
    // Asked after the current frame, and only while the prompt is still there.
    QTimer::singleShot(0, this, [self, salah = salah, at = at] {
        if (self && self->m_active && self->isVisible())
            common::guarded(self, [&] { self->ask(salah, at); });
    });
    return true;
}

QWidget* prayerPromptSheet(const l10n::AppLocalizations& t, const QString& line, qp::Salah salah,
                           const ui::SheetHandle& handle) {
    auto* body = new QWidget();
    auto* column = ui::columnLayout(body, 12);
    auto* head = new QWidget();
    auto* row = ui::rowLayout(head, 8);
    auto* moon = new ui::FocusIcon(ui::FocusIcons::moon, 20);
    moon->setColorRole(&theme::Palette::focus);
    row->addWidget(moon);
    row->addWidget(new ui::KitLabel(line, theme::FocusType::kindLabel(), &theme::Palette::focus),
                   1);
    column->addWidget(head);
    column->addWidget(new ui::SheetTitle(t.prayerPauseQuestion()));
    column->addWidget(new ui::PrimaryButton(
        t.prayerPauseFor(qp::salahLabel(salah, t)), [handle] { handle.close(true); },
        ui::FocusIcons::pause));
    auto* later = new ui::QuietButton(t.commonNotNow(), [handle] { handle.close(false); });
    later->setExpand(true);
    column->addWidget(later);
    return body;
}

// The line is worded with the time at which the sheet opens, which may already be past the
// prayer's start.
void PrayerBreakPrompt::ask(qp::Salah salah, const QDateTime& at) {
    const auto texts = m_container.read(l10n::textsProvider);
    const QString line = prayerPromptLine(*texts, salah, at, now());
    QPointer<PrayerBreakPrompt> self(this);
    ui::showFocusSheet<bool>(
        this,
        [texts, line, salah](const ui::SheetHandle& handle) -> QWidget* {
            return prayerPromptSheet(*texts, line, salah, handle);
        },
        [self](std::optional<bool> yes) {
            // A sheet dismissed without an answer gives no value and counts as a no.
            if (!self || !yes || !*yes || !self->m_onPause) return;
            common::launch(self, self->m_onPause());
        });
}

}  // namespace quill::features::prayer
