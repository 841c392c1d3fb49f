/*
 * Shows a card for a session that runs elsewhere and lets the user take it over here. The watcher
 * hands each change to present, which makes m_record from the live data and builds the card;
 * refresh then works out the current period and time left each second, and hides the widget when
 * there is none. continueHere passes the record to the run notifier, and since the watcher also
 * follows runProvider, a run on this device takes the card away.
 */
#include "features/account/continue_here_card.h"

#include "cloud/sync_notifier.h"
#include "engine/run.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "run/run_controller.h"
#include "state/core_providers.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quill::features::account {

namespace type = theme::FocusType;
using theme::Palette;

// Fills a database row from the live data so that it is read by the same fromRow as a row would
// be. Data that makes it throw gives no record, and so no card.
std::optional<state::SessionRecord> remoteRecord(const cloud::RemoteLive& live,
                                                 const std::string& fallbackName) {
    data::SessionRow row;
    row.id = live.id;
    row.presetId = live.presetId;
    row.presetName = live.presetName.value_or(fallbackName);
    row.preset = live.preset;
    row.startedAt = live.startedAt;
    row.log = live.log;
    row.status = "running";
    row.dirty = false;
    try {
        return state::SessionRecord::fromRow(row);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RemoteNow> remoteNow(const l10n::AppLocalizations& texts,
                                   const state::SessionRecord& record, double now) {
    const std::optional<engine::Timeline>& timeline = record.timeline();
    if (!timeline) return std::nullopt;
    const engine::RunState state = engine::stateAt(*timeline, record.session(), now);
    if (!state.periodIndex) return std::nullopt;
    const int index = *state.periodIndex;
    // Guards the lookup below: with 4 periods, indexes 0 to 3 pass and 4 gives nothing.
    if (index < 0 || index >= static_cast<int>(timeline->periods.size())) return std::nullopt;
    const engine::Period& period = timeline->periods[index];
    return RemoteNow{.period = l10n::periodName(QString::fromStdString(period.kind),
                                                QString::fromStdString(period.label), &texts),
                     .left = state.remaining};
}

ContinueHereCard::ContinueHereCard(platform::ProviderContainer& container,
                                   common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    ui::columnLayout(this, ui::kStyleSpacing);
    // Stays hidden until refresh() finds a period to show.
    setVisible(false);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { refresh(); });
    // A new language shows the card again in its words.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        const auto& live = ref.watch(cloud::remoteLiveProvider);
        const bool runsHere = ref.watch(quill::run::runProvider) != nullptr;
        // Two levels: the pointer is null when the provider has no value, and the optional it
        // points to is empty when there is no live session. Both reach present() as nullopt.
        const std::optional<cloud::RemoteLive>* value = live.valueOrNull();
        present(value ? *value : std::nullopt, runsHere);
    });
}

ContinueHereCard::~ContinueHereCard() = default;

QString ContinueHereCard::title() const {
    return m_title ? m_title->text() : QString();
}

QString ContinueHereCard::caption() const {
    return m_caption ? m_caption->text() : QString();
}

// Keeps the rule refresh() relies on: whenever m_record is set, m_caption points to a label of the
// current card.
void ContinueHereCard::present(const std::optional<cloud::RemoteLive>& live, bool runsHere) {
    m_record.reset();
    if (live && !runsHere) {
        m_record = remoteRecord(*live, m_texts->fitSession().toStdString());
    }
    if (m_record) {
        const auto& texts = m_texts;
        auto* heading =
            new ui::KitLabel(texts->accountRunningElsewhere(), type::label(), &Palette::inkSoft);
        m_title = new ui::KitLabel(QString::fromStdString(m_record->presetName()), type::title(),
                                   &Palette::ink);
        m_title->setMaxLines(2);
        m_caption = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
        auto* button = new ui::SecondaryButton(
            texts->accountContinueHere(), [this] { continueHere(); }, ui::FocusIcons::play);
        auto* buttonRow = new QWidget();
        auto* row = new QHBoxLayout(buttonRow);
        row->setContentsMargins(0, 4, 0, 0);
        row->addWidget(button);
        row->addStretch(1);
        auto* card = new ui::FocusCard({heading, m_title, m_caption, buttonRow}, 10, 16);
        auto* box = new QWidget();
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 16);
        boxColumn->addWidget(card);
        dropCard();
        m_card = box;
        layout()->addWidget(box);
    } else {
        dropCard();
        m_title = nullptr;
        m_caption = nullptr;
    }
    refresh();
}

void ContinueHereCard::dropCard() {
    if (!m_card) return;
    // Hiding takes the card away at once, while deleteLater leaves the deletion to the event loop,
    // so a click handler of its own button can still finish.
    m_card->hide();
    m_card->deleteLater();
    m_card = nullptr;
}

// Runs on each tick and after present(). Once it has stopped the timer, only a new present() can
// bring the card back.
void ContinueHereCard::refresh() {
    std::optional<RemoteNow> now;
    if (m_record) now = remoteNow(*m_texts, *m_record, m_container.read(state::clockProvider)());
    if (!now) {
        // Not started, finished or unreadable here: nothing to continue.
        m_tick.stop();
        m_showing = false;
        setVisible(false);
        return;
    }
    m_caption->setText(m_texts->accountLeftInPeriod(now->period, util::fmtClock(now->left)));
    m_showing = true;
    setVisible(true);
    // Starting an active timer would restart its interval, so it is left running.
    if (!m_tick.isActive()) m_tick.start();
}

void ContinueHereCard::continueHere() {
    if (!m_record) return;
    common::launch(this, adopt(*m_record));
}

// Takes the record by value: the run it starts makes present() reset m_record while this may still
// be waiting.
QCoro::Task<> ContinueHereCard::adopt(state::SessionRecord record) {
    // The card may be destroyed during the await, so what is needed is copied first, and the route
    // is pushed only if the card still exists.
    QPointer<ContinueHereCard> self(this);
    platform::ProviderContainer* container = &m_container;
    common::Navigation navigation = m_navigation;
    co_await container->read(quill::run::runProvider.notifier()).adopt(std::move(record));
    // The card itself is gone from view by now: the run it started hides it.
    if (self) navigation.pushTo(QStringLiteral("/run"));
}

}  // namespace quill::features::account
