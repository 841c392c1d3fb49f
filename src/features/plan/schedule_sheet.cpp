/*
 * Edits one schedule of a preset through a draft held by value. Each value control copies the
 * draft, changes one field and hands the copy to setDraft, which stores it and builds the whole
 * body again, so the widgets never carry state of their own. Date and time take the same path from
 * the callback of their picker. Saving turns the draft into arguments for the schedule actions and
 * removing asks for confirmation first; both end in the close callback. The entry function at the
 * end picks between this editor and the group plan's explanation.
 */
#include "features/plan/schedule_sheet.h"

#include "features/common/layout_helpers.h"
#include "features/common/pickers.h"
#include "features/common/screen_actions.h"
#include "features/plan/plan_texts.h"
#include "l10n/texts_entry.h"
#include "run/followers.h"
#include "schedule/schedule_actions.h"
#include "state/core_providers.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/sheet.h"
#include "ui/surface.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::plan {

namespace {

using theme::Palette;

// A round weekday toggle: filled with ink when on.
class DayToggle : public ui::Pressable {
public:
    // The state is fixed at construction: a tap changes the draft, and the rebuild makes a new
    // toggle. The full name goes into the semantic label and the tooltip because a single letter
    // can stand for two days. The "on" property makes the state readable from outside, as m_on is
    // private.
    DayToggle(const QString& letter, const QString& name, bool on, std::function<void()> onTap)
        : m_letter(letter), m_on(on) {
        setOnTap(std::move(onTap));
        setFixedSize(40, 40);
        setSemanticLabel(name);
        setTooltipText(name);
        setProperty("on", on);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& c = theme::FocusContext::c(this);
        // The circle is inset by one pixel, 38 of the 40 pixels wide, so that its outline is not
        // cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_on) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.ink);
        } else {
            p.setPen(QPen(c.line, 1));
            p.setBrush(c.sunken);
        }
        p.drawEllipse(r);
        p.setPen(m_on ? c.bg : c.ink);
        p.setFont(theme::FocusType::label().font());
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    bool m_on;
};

// A label on the left and a bordered value box on the right; one button.
ui::Pressable* valueRow(const QString& label, const QString& value, bool numeric,
                        std::function<void()> onTap) {
    // The row has no parent here; the layout it is added to takes it over. Label and value are
    // joined in one semantic label because the row acts as one button.
    auto* row = new ui::Pressable();
    row->setOnTap(std::move(onTap));
    row->setSemanticLabel(label + QStringLiteral(", ") + value);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    // The label sits on the box's middle line.
    layout->addWidget(new ui::KitLabel(label, theme::FocusType::bodyStrong(), &Palette::ink), 1,
                      Qt::AlignVCenter);
    auto* box = new ui::Surface(10);
    box->setForceBorder(true);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 8, 12, 8);
    boxLayout->addWidget(new ui::KitLabel(
        value, numeric ? theme::FocusType::numeralSm() : theme::FocusType::body(), &Palette::ink));
    layout->addWidget(box);
    return row;
}

// Monday comes first, so index i here, bit i of the day mask and util::weekdayName(i + 1) all mean
// the same day. Changing the order would label the toggles wrongly.
QStringList dayLetters(const l10n::AppLocalizations& t) {
    return {t.scheduleDayLetterMonday(),    t.scheduleDayLetterTuesday(),
            t.scheduleDayLetterWednesday(), t.scheduleDayLetterThursday(),
            t.scheduleDayLetterFriday(),    t.scheduleDayLetterSaturday(),
            t.scheduleDayLetterSunday()};
}

// The clock counts in seconds with a fraction, while Qt wants whole milliseconds: 12.3456 becomes
// 12345. Reading it through the container keeps the sheet on the same clock as the rest of the
// app.
QDateTime nowLocal(platform::ProviderContainer& container) {
    const double now = container.read(state::clockProvider)();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now * 1000));
}

}  // namespace

// Minutes before the start, with nullopt for no reminder. The pill group hands back only an index,
// which is looked up in this list again, so labels and values must keep the same order.
const std::vector<std::optional<int>>& reminderChoices() {
    static const std::vector<std::optional<int>> choices{std::nullopt, 5, 10, 15, 30, 60};
    return choices;
}

// Without a row the struct's defaults stay, with only the date set. They mean a repeating schedule
// from Monday to Friday (31 is binary 11111, bits 0 to 4) at minute 1140, which is 19:00, with a
// reminder 15 minutes before.
ScheduleDraft ScheduleDraft::initial(const std::optional<data::ScheduleRow>& existing,
                                     const QDateTime& now) {
    ScheduleDraft d;
    d.date = now;
    if (!existing) return d;
    d.repeats = existing->days != 0;
    // A row with days 0 is a one-off. Its draft still gets 31, so that switching it to repeating
    // starts with Monday to Friday and not with an empty mask, which would not be valid.
    d.days = existing->days != 0 ? static_cast<int>(existing->days) : 31;
    if (existing->date) {
        // A stored date that does not parse as an ISO date leaves today in place.
        const QDate parsed =
            QDate::fromString(QString::fromStdString(*existing->date), Qt::ISODate);
        if (parsed.isValid()) d.date = QDateTime(parsed, QTime(0, 0));
    }
    d.minute = static_cast<int>(existing->minute);
    d.start = schedule::startModeOf(*existing);
    // Assigned even when the row has no reminder; otherwise such a row would open with the default
    // of 15 and gain a reminder on the next save.
    d.remind = existing->remindMinutes
                   ? std::optional<int>(static_cast<int>(*existing->remindMinutes))
                   : std::nullopt;
    return d;
}

ScheduleSheet::ScheduleSheet(platform::ProviderContainer& container, state::StoredPreset preset,
                             std::optional<data::ScheduleRow> existing, std::function<void()> close,
                             QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_preset(std::move(preset)),
      m_existing(std::move(existing)),
      m_close(std::move(close)) {
    // Reads m_existing, since the parameter has been moved from by now. The draft and the column
    // must both be set before rebuild uses them.
    m_draft = ScheduleDraft::initial(m_existing, nowLocal(container));
    m_column = ui::columnLayout(this, ui::kStyleSpacing);
    rebuild();
}

// Takes the draft as it is, valid or not: with the last day switched off it is still held and
// shown, and only saving is withheld.
void ScheduleSheet::setDraft(const ScheduleDraft& draft) {
    m_draft = draft;
    rebuild();
}

// Builds the complete new body from the draft first and only then swaps it for the old one.
void ScheduleSheet::rebuild() {
    const auto texts = m_container.read(l10n::textsProvider);
    const auto& t = *texts;
    auto* body = new QWidget();
    auto* column = ui::columnLayout(body, 14);
    column->addWidget(
        new ui::SheetTitle(t.scheduleSheetTitle(QString::fromStdString(m_preset.name()))));
    // Only the flag changes here. The day mask and the date both stay in the draft, so switching
    // to and fro loses neither.
    column->addWidget(new ui::PillGroup({t.scheduleOnce(), t.scheduleRepeats()},
                                        m_draft.repeats ? 1 : 0, [this](int i) {
                                            auto d = m_draft;
                                            d.repeats = i == 1;
                                            setDraft(d);
                                        }));
    if (m_draft.repeats) {
        auto* days = new QWidget();
        auto* row = ui::rowLayout(days, ui::kStyleSpacing);
        const QStringList letters = dayLetters(t);
        for (int i = 0; i < 7; ++i) {
            if (i > 0) row->addStretch(1);
            // Bit i tells whether the day is on, and the tap flips just that bit. From 31, tapping
            // Saturday (i = 5) gives 63, and tapping Monday (i = 0) gives 30.
            row->addWidget(new DayToggle(letters[i], util::weekdayName(i + 1),
                                         (m_draft.days >> i) & 1, [this, i] {
                                             auto d = m_draft;
                                             d.days ^= 1 << i;
                                             setDraft(d);
                                         }));
        }
        column->addWidget(common::labelledField(t.scheduleOnTheseDays(), days));
    } else {
        column->addWidget(valueRow(t.scheduleOnDate(), util::fmtDate(m_draft.date), false,
                                   [this] { pickDate(); }));
    }
    column->addWidget(
        valueRow(t.scheduleStartsAt(), minuteText(m_draft.minute), true, [this] { pickTime(); }));
    // The pill index and the StartMode value are cast into each other, so the three labels must
    // stand in the order of the enum's values.
    column->addWidget(common::labelledField(
        t.scheduleWhenItIsTime(),
        new ui::PillGroup({t.scheduleAskFirst(), t.scheduleStart(), t.scheduleReadyCheck()},
                          static_cast<int>(m_draft.start), [this](int i) {
                              auto d = m_draft;
                              d.start = static_cast<schedule::StartMode>(i);
                              setDraft(d);
                          })));
    const QString explained =
        m_draft.start == schedule::StartMode::ask     ? t.scheduleAskFirstExplained()
        : m_draft.start == schedule::StartMode::start ? t.scheduleStartExplained()
                                                      : t.scheduleReadyCheckExplained();
    auto* explanation = new ui::KitLabel(explained, theme::FocusType::caption(), &Palette::inkSoft);
    column->addWidget(explanation);
    QStringList reminders;
    // Stays -1 when the stored reminder is not among the choices, 20 minutes for example. The
    // draft keeps that value until a pill is tapped, so saving does not change it.
    int selected = -1;
    const auto& choices = reminderChoices();
    for (size_t i = 0; i < choices.size(); ++i) {
        // Choices are minutes and the formatter takes seconds: 15 becomes 900.
        reminders << (choices[i] ? t.scheduleBefore(util::fmtDuration(*choices[i] * 60.0))
                                 : t.scheduleNoReminder());
        if (choices[i] == m_draft.remind) selected = static_cast<int>(i);
    }
    column->addWidget(common::labelledField(
        t.scheduleRemindMe(), new ui::PillGroup(reminders, selected, [this](int i) {
            auto d = m_draft;
            d.remind = reminderChoices()[static_cast<size_t>(i)];
            setDraft(d);
        })));
    auto* saveButton = new ui::PrimaryButton(t.scheduleSave(), {}, ui::FocusIcons::check);
    // An invalid draft leaves the button without a tap handler. As save is public, it checks the
    // draft again itself.
    if (m_draft.valid()) saveButton->setOnTap([this] { save(); });
    saveButton->setObjectName(QStringLiteral("save"));
    column->addWidget(saveButton);
    if (m_existing) {
        auto* removeButton = new ui::QuietButton(t.scheduleRemove(), [this] { remove(); });
        removeButton->setObjectName(QStringLiteral("remove"));
        removeButton->setContentColor(&Palette::error);
        removeButton->setExpand(true);
        column->addWidget(removeButton);
    }
    // The tap that led here may come from a widget inside the old body, so deleting it at once
    // would destroy an object whose handler is still running. It is hidden and detached now and
    // deleted from the event loop. On the first build there is no old body.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = body;
    m_column->addWidget(body);
}

// Everything the task needs is copied out of the sheet first, because the sheet can be gone before
// the task ends.
void ScheduleSheet::save() {
    if (!m_draft.valid()) return;
    const ScheduleDraft d = m_draft;
    // Date and days exclude each other: a repeating schedule passes no date and its mask, a
    // one-off passes its date and days 0. The zero is what ScheduleDraft::initial later reads as
    // "does not repeat".
    std::optional<QDate> date = d.repeats ? std::nullopt : std::optional<QDate>(d.date.date());
    std::optional<int64_t> remind =
        d.remind ? std::optional<int64_t>(*d.remind) : std::optional<int64_t>();
    std::optional<std::string> id =
        m_existing ? std::optional<std::string>(m_existing->id) : std::nullopt;
    QPointer<ScheduleSheet> self(this);
    // The lambda captures nothing and gets its values as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the temporary lambda and be gone after
    // the first suspension.
    common::launch(
        this,
        [](platform::ProviderContainer* c, std::optional<QDate> date, int64_t days, int64_t minute,
           std::string presetId, std::optional<int64_t> remind, schedule::StartMode start,
           std::optional<std::string> id, QPointer<ScheduleSheet> self) -> QCoro::Task<> {
            // Only a new schedule counts as a use of the feature, and only after the save has come
            // through without an exception.
            const bool fresh = !id.has_value();
            co_await c->read(schedule::scheduleActionsProvider)
                .save(date, days, minute, presetId, remind, start, id);
            if (fresh)
                co_await c->read(quill::run::usageCountsProvider)
                    ->feature(quill::run::Feature::schedule);
            if (self && self->m_close) self->m_close();
        }(&m_container, date, d.repeats ? d.days : 0, d.minute, m_preset.id(), remind, d.start, id,
                                                                        self));
}

void ScheduleSheet::remove() {
    if (!m_existing) return;
    QPointer<ScheduleSheet> self(this);
    common::launch(this,
                   [](platform::ProviderContainer* c, std::string id,
                      QPointer<ScheduleSheet> self) -> QCoro::Task<> {
                       const auto t = c->read(l10n::textsProvider);
                       const bool confirmed = co_await ui::awaitConfirmSheet(
                           self, t->scheduleRemove(), t->commonKeepIt(), t->scheduleRemoveTitle(),
                           t->scheduleRemoveBody(), true);
                       // The sheet may have closed while the question was open; then nothing is
                       // removed, even after a yes.
                       if (!confirmed || !self) co_return;
                       co_await c->read(schedule::scheduleActionsProvider).remove(id);
                       if (self && self->m_close) self->m_close();
                   }(&m_container, m_existing->id, self));
}

// Offers today up to 365 days ahead (31,536,000 seconds). A draft date in the past opens the
// calendar on today; so does today's own midnight, which is also earlier than now.
void ScheduleSheet::pickDate() {
    QPointer<ScheduleSheet> self(this);
    const QDateTime now = nowLocal(m_container);
    const QDate first = now.date();
    const QDate last = now.addSecs(31'536'000).date();
    const QDate initial = m_draft.date < now ? first : m_draft.date.date();
    const auto texts = m_container.read(l10n::textsProvider);
    common::pickCalendarDate(this, texts, texts->scheduleOnDate(), first, last, initial,
                             [self](QDate picked) {
                                 if (!self) return;
                                 auto d = self->m_draft;
                                 d.date = QDateTime(picked, QTime(0, 0));
                                 self->setDraft(d);
                             });
}

// The draft holds the minute of the day, 0 to 1439: 1140 splits into 19 and 0 for the picker, and
// a picked 07:45 comes back as 465.
void ScheduleSheet::pickTime() {
    QPointer<ScheduleSheet> self(this);
    const QTime initial(m_draft.minute / 60, m_draft.minute % 60);
    const auto texts = m_container.read(l10n::textsProvider);
    common::pickTimeOfDay(this, *texts, texts->scheduleStartsAt(), initial, [self](QTime picked) {
        if (!self) return;
        auto d = self->m_draft;
        d.minute = picked.hour() * 60 + picked.minute();
        self->setDraft(d);
    });
}

// The button's handler keeps a copy of the handle, as it runs long after this call. The texts are
// used only while building, so the reference need not last longer.
QWidget* groupPlanSheet(const ui::SheetHandle& handle, const l10n::AppLocalizations& texts) {
    const auto* t = &texts;
    auto* body = new QWidget();
    auto* column = ui::columnLayout(body, 12);
    column->addWidget(new ui::SheetTitle(t->scheduleGroupPlanTitle(), t->scheduleGroupPlanBody()));
    auto* ok = new ui::QuietButton(t->scheduleOk(), [handle] { handle.close(true); });
    ok->setExpand(true);
    column->addWidget(ok);
    return body;
}

void showScheduleSheet(QWidget* context, platform::ProviderContainer& container,
                       const state::StoredPreset& preset, std::optional<data::ScheduleRow> existing,
                       std::function<void()> done) {
    platform::ProviderContainer* c = &container;
    ui::showFocusSheetAny(
        context,
        [c, preset, existing](const ui::SheetHandle& handle) -> QWidget* {
            // The group id is checked before an editor is made, so a group's schedule never
            // reaches save or remove.
            if (existing && existing->groupId)
                return groupPlanSheet(handle, *c->read(l10n::textsProvider));
            return new ScheduleSheet(*c, preset, existing, [handle] { handle.close(true); });
        },
        [done](std::any) {
            if (done) done();
        });
}

}  // namespace quill::features::plan
