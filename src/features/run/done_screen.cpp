/*
 * Follows one session's record by id and shows one of three pages for it: an empty one while
 * loading, the summary, or a notice that it cannot be shown. The watch in the constructor chooses
 * the page, and showPage replaces the content widget and the SessionSummary behind it. The page
 * builders take their words from m_texts, so the watch stores the texts before it asks for a page.
 * The buttons then lead back to the presets, open the recap or start the same preset again.
 */
#include "features/run/done_screen.h"

#include "features/common/kept_place.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/run/run_screen.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/router_view.h"
#include "platform/state.h"
#include "state/app_state.h"
#include "theme/focus_context.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quill::features::run {

using theme::FocusContext;
using theme::Palette;
namespace type = theme::FocusType;

DoneScreen::DoneScreen(platform::ProviderContainer& container, common::Navigation navigation,
                       std::string id, DoneScreenHooks hooks, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_id(std::move(id)),
      m_hooks(std::move(hooks)) {
    // showPage adds its content through layout(), so the layout has to be set before the watch
    // begins.
    ui::columnLayout(this);
    m_consumer = std::make_unique<platform::Consumer>(m_container, [this](platform::Ref& ref) {
        const auto& texts = ref.watch(l10n::textsProvider);
        // A new language builds the page again where the person was on it.
        const bool keepPlace = m_texts && texts != m_texts;
        m_texts = texts;
        const auto& value = ref.watch(state::sessionRecordProvider(m_id));
        common::guarded(this, [&] {
            if (value.hasValue()) {
                const std::optional<state::SessionRecord>& record = value.value();
                // A record that is absent and one whose timeline is missing end on the same
                // notice, so a summary is built only from a record with a timeline.
                if (record && record->timeline())
                    showPage(Page::summary, record, keepPlace);
                else
                    showPage(Page::cannotShow, std::nullopt, keepPlace);
            } else if (value.hasError()) {
                showPage(Page::cannotShow, std::nullopt, keepPlace);
            } else {
                showPage(Page::loading, std::nullopt, keepPlace);
            }
        });
    });
}

// Defined here, where Consumer is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it. The consumer is the last member and so the first
// destroyed, before the members its callback uses.
DoneScreen::~DoneScreen() = default;

void DoneScreen::showPage(Page page, std::optional<state::SessionRecord> record, bool keepPlace) {
    // The place has to be taken while the old content is still there; it is restored once the new
    // content is in the layout.
    const common::KeptPlace place =
        keepPlace ? common::KeptPlace::of(m_content) : common::KeptPlace();
    m_page = page;
    if (m_content) {
        m_content->hide();
        // The rebuild may come from an action inside this content, so deletion waits for the event
        // loop; hiding it keeps it from showing beside the new page.
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_summary.reset();
    switch (page) {
        case Page::loading:
            m_content = new QWidget();
            break;
        case Page::summary: {
            const double now = m_container.read(state::clockProvider)();
            // Page::summary must come with a record, which the watch has tested before passing it.
            // The summary is stored in the member first because the page is built from a reference
            // to it.
            m_summary = std::make_unique<SessionSummary>(std::move(*record), now);
            m_content = summaryPage(*m_summary);
            break;
        }
        case Page::cannotShow:
            m_content = cannotShowPage();
            break;
    }
    layout()->addWidget(m_content);
    place.restore(m_content);
}

QWidget* DoneScreen::summaryPage(const SessionSummary& summary) {
    const auto& texts = m_texts;
    const state::SessionRecord& record = summary.record();
    const double start = record.session().startedAt;
    // Without a recorded end the start is used, so the range begins and ends at the same time.
    const double end = record.endedAt().value_or(start);

    // Top row: the time range and a close action.
    auto* top = new QWidget();
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(20, 4, 8, 0);
    auto* range =
        new ui::KitLabel(texts->historyTimeRange(util::fmtTimeOfDay(util::fromEpochSeconds(start)),
                                                 util::fmtTimeOfDay(util::fromEpochSeconds(end))),
                         type::caption(), &Palette::inkSoft);
    // With the Ignored policy the label's text width does not count in the layout, so a long range
    // gives way and the close button keeps its space.
    range->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    topRow->addWidget(range, 1, Qt::AlignVCenter);
    auto* close = new ui::IconAction(ui::FocusIcons::close, texts->commonClose(),
                                     [this] { m_navigation.goTo(QStringLiteral("/focus")); });
    close->setColor(&Palette::inkSoft);
    topRow->addWidget(close);

    // The list.
    QList<QWidget*> children;
    // Decides three things below: the wording of the status, its colour, and whether the page
    // offers to start again.
    const bool early = summary.endedEarly();
    auto* status =
        new ui::KitLabel(early ? texts->historyEndedEarly() : texts->historySessionDone(),
                         type::kindLabel(), early ? &Palette::inkSoft : &Palette::focusInk);
    auto* name = new ui::KitLabel(QString::fromStdString(record.presetName()), type::titleLg(),
                                  &Palette::ink);
    ui::setAccessibleRole(name, QAccessible::Heading);
    // The same colour that paintEvent fills with, passed on so that the chart and the footer frame
    // match the page behind them.
    const QColor page = FocusContext::c(this).bg;
    auto* notes = new ui::FocusCard({}, 8);
    for (const QString& line : summary.notes(*texts))
        notes->addChild(new ui::KitLabel(line, type::body(), &Palette::ink));
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(16);
    auto* heading = new QWidget();
    auto* hl = ui::columnLayout(heading, 4);
    hl->addWidget(status);
    hl->addWidget(name);
    column->addWidget(heading);
    column->addWidget(new PlanVsActual(*texts, summary, page));
    column->addWidget(new SummaryFacts(*texts, summary));
    column->addWidget(notes);
    // Needs both a stored preset and a bound hook; without either, the column ends with the notes.
    if (record.presetId() && m_hooks.tasks)
        column->addWidget(m_hooks.tasks(record.id(), *record.presetId()));
    children << body;

    // Footer: Done, Share recap, and Start it again for an ended session.
    QList<QWidget*> buttons;
    auto* done = new ui::PrimaryButton(
        texts->commonDone(), [this] { m_navigation.goTo(QStringLiteral("/focus")); },
        ui::FocusIcons::check);
    buttons << done;
    if (m_hooks.recapSheet) {
        auto* share = new ui::SecondaryButton(
            texts->historyShareRecap(),
            [this] {
                // Looks at the member when clicked rather than capturing the summary, since
                // showPage replaces or clears it.
                if (m_summary) m_hooks.recapSheet(this, *m_summary);
            },
            ui::FocusIcons::share);
        share->setExpand(true);
        buttons << share;
    }
    if (early) {
        // The record belongs to the summary, which the next showPage replaces, so the action
        // captures copies of what it needs.
        const Json document = record.preset();
        const std::string presetName = record.presetName();
        const std::optional<std::string> presetId = record.presetId();
        auto* again = new ui::SecondaryButton(
            texts->historyStartAgain(),
            [this, document, presetName, presetId] {
                // Starts from the document kept in the record, not from the stored preset, and
                // passes the preset's id, which may be empty, along with it.
                common::launch(this, startSession(this, m_container, m_navigation, document,
                                                  presetName, presetId));
            },
            ui::FocusIcons::play);
        again->setExpand(true);
        buttons << again;
    }
    return new common::ScreenWithFooter(top, children, new ui::Footer(buttons), page);
}

QWidget* DoneScreen::cannotShowPage() {
    const auto& texts = m_texts;
    // The one way on from this page, to the same place that Done and the close action lead to.
    auto* back = new ui::PrimaryButton(texts->runBackToPresets(),
                                       [this] { m_navigation.goTo(QStringLiteral("/focus")); });
    return new ui::EmptyState(ui::FocusIcons::history, ui::FocusIcons::close,
                              texts->historyCannotShowTitle(), texts->historyCannotShowBody(),
                              {back});
}

void DoneScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Paints the whole area, so the loading page, which is an empty widget, still shows the page
    // colour.
    p.fillRect(rect(), FocusContext::c(this).bg);
}

QWidget* doneScreen(const platform::ScreenContext& context) {
    // The route's id is what the constructor watches the record by; the hooks stay at their
    // defaults.
    return new DoneScreen(context.container, common::routerNavigation(context.router, nullptr),
                          context.match.param(QStringLiteral("id")).toStdString());
}

}  // namespace quill::features::run
