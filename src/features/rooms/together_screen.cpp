/*
 * Turns the code of a shared link into a page that shows where the session stands and lets the
 * user join it, and opens the sheet that makes such a link. The constructor decodes the code and
 * expands its document into a timeline; if either step fails, it shows a panel for a bad link
 * instead. The clock is read once, and togetherStatus derives phase, texts and strip position from
 * that moment, so a new language changes words but not the status. Joining passes the stored
 * document, name and start on to run::startSession.
 */
#include "features/rooms/together_screen.h"

#include "cloud/share.h"
#include "engine/run.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/texts_follow.h"
#include "features/rooms/room_sheets.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "state/core_providers.h"
#include "state/try_expand.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "util/epoch.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quill::features::rooms {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

QString timeOf(double epochSeconds) {
    return util::fmtTimeOfDay(util::fromEpochSeconds(epochSeconds));
}

}  // namespace

TogetherStatus togetherStatus(const l10n::AppLocalizations& texts, const engine::Timeline& timeline,
                              double start, double now) {
    TogetherStatus status;
    // Negative before the start: with start 1000 and now 940 the position is -60.
    status.position = now - start;
    // The session is built from the start alone, so the result depends only on the timeline, the
    // start and now.
    const engine::RunState state = engine::stateAt(timeline, engine::Session{start, {}}, now);
    if (state.status == engine::Status::pending) {
        status.phase = TogetherStatus::Phase::pending;
        // Rounded up so the countdown does not reach zero early: with 0.3 seconds to go it still
        // counts 1.
        status.line =
            texts.togetherStartsAt(timeOf(start), util::fmtDuration(std::ceil(start - now)));
    } else if (state.status == engine::Status::done || state.status == engine::Status::ended ||
               !state.periodIndex) {
        status.phase = TogetherStatus::Phase::done;
        // The finish is the planned one: a start of 1000 and a total of 1500 give 2500, whatever
        // the time is now.
        status.line = texts.togetherFinishedAt(timeOf(start + static_cast<double>(timeline.total)));
    } else {
        status.phase = TogetherStatus::Phase::running;
        const engine::Period& period = timeline.periods.at(static_cast<size_t>(*state.periodIndex));
        const QString name = l10n::periodName(QString::fromStdString(period.kind),
                                              QString::fromStdString(period.label), &texts);
        const QString left = util::fmtDuration(std::ceil(state.remaining));
        // The round is named only when there is more than one: round 2 of 4 is written out, while
        // 1 of 1, or a period lacking either number, gets the plain line.
        status.line = period.round && period.of && *period.of > 1
                          ? texts.togetherNowRound(name, static_cast<int>(*period.round),
                                                   static_cast<int>(*period.of), left)
                          : texts.togetherNow(name, left);
    }
    status.caption =
        status.phase == TogetherStatus::Phase::done
            ? texts.togetherStartedAt(timeOf(start))
            : texts.togetherStartedAtTotal(timeOf(start), common::totalLabel(texts, &timeline));
    return status;
}

TogetherScreen::TogetherScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, const QString& code, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    auto* page = ui::columnLayout(this);
    auto onBack = [this] { m_navigation.back(); };

    const std::optional<cloud::SharedStart> shared = cloud::togetherFromLink(code);
    if (shared) m_timeline = state::tryExpand(shared->document);
    // A code that decodes but whose document does not expand counts as a bad link as well. The
    // members for document and start stay unset on this path, so opened() is false and join()
    // returns at once.
    if (!shared || !m_timeline) {
        auto* frame = new QWidget();
        auto* column = ui::columnLayout(frame);
        m_top = new ui::TopBar(std::nullopt, {}, onBack);
        column->addWidget(m_top);
        // An empty placeholder that holds the spot under the bar until the text callback swaps in
        // the real panel.
        m_badLink = new QWidget();
        column->addWidget(m_badLink, 1);
        page->addWidget(frame);
        common::followTexts(this, m_container, [this](const l10n::AppLocalizations& texts) {
            retextTop(texts);
            auto* panel = new ui::EmptyState(ui::FocusIcons::share, ui::FocusIcons::close,
                                             texts.togetherBadLink(), texts.togetherBadLinkBody());
            // The column is reached through the current panel's parent, so it has to be fetched
            // before the swap. The stretch is then set for the new panel, so that it fills the
            // space below the bar.
            auto* column = static_cast<QVBoxLayout*>(m_badLink->parentWidget()->layout());
            common::swapWidget(m_badLink, panel);
            column->setStretchFactor(panel, 1);
        });
        return;
    }
    // Stored only once both decoding and expanding have succeeded; opened() relies on that.
    m_document = shared->document;
    m_start = shared->start;
    // Read once: the screen does not follow the clock by itself.
    m_now = m_container.read(state::clockProvider)();
    // Needed ahead of the text callback, because the strip's position and the state of the join
    // button are set just once, from this result.
    m_status = togetherStatus(*m_container.read(l10n::textsProvider), *m_timeline, m_start, m_now);
    const bool over = m_status.phase == TogetherStatus::Phase::done;

    auto* strip = new ui::RhythmStrip();
    strip->setModel(
        std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*m_timeline)));
    strip->setOptions({.size = ui::StripSize::run, .now = m_status.position});
    // The labels and the join button start without text; the callback at the end fills them in and
    // does so again for each new language.
    m_line = new ui::KitLabel(QString(), type::bodyStrong(), &Palette::ink);
    m_caption = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    auto* card = new ui::FocusCard({m_line, strip, m_caption}, 12);
    m_heading = new ui::KitLabel(QString(), type::titleLg(), &Palette::ink);
    m_intro = new ui::KitLabel(QString(), type::body(), &Palette::inkSoft);
    QList<QWidget*> children = {new ui::HeroIcon(ui::FocusIcons::share), m_heading, m_intro, card};
    m_join = new ui::PrimaryButton(
        QString(), [this] { common::launch(this, join()); }, ui::FocusIcons::play);
    // join() tests the phase itself as well, since it is public and can be called without the
    // button.
    m_join->setEnabled(!over);
    m_top = new ui::TopBar(std::nullopt, {}, onBack);
    page->addWidget(new common::ScreenWithFooter(m_top, {common::pageColumn(children, 12)},
                                                 new ui::Footer({m_join})));
    // The texts follow the language; the moment shown stays the one read above.
    common::followTexts(this, m_container, [this](const l10n::AppLocalizations& texts) {
        retextTop(texts);
        const auto nameMember = m_document->find("name");
        // A string name in the document is used as it is. Otherwise the name is a translated
        // phrase, so it can change with the language, and join() passes on the one last set.
        m_name = nameMember != m_document->end() && nameMember->is_string()
                     ? nameMember->get<std::string>()
                     : texts.togetherSharedSession().toStdString();
        // Computed again from the same start and moment, so only the wording can differ; that is
        // why the strip and the button's enabled state are left alone.
        m_status = togetherStatus(texts, *m_timeline, m_start, m_now);
        m_line->setText(m_status.line);
        m_caption->setText(m_status.caption);
        m_heading->setText(texts.togetherHeading(QString::fromStdString(m_name)));
        m_intro->setText(texts.togetherJoinBody());
        m_join->setLabel(m_status.phase == TogetherStatus::Phase::done ? texts.togetherOver()
                                                                       : texts.togetherJoin());
    });
}

void TogetherScreen::retextTop(const l10n::AppLocalizations& texts) {
    // The bar's back action is named in the language too: a new language builds it again.
    if (m_topTexts && m_topTexts != &texts) {
        common::swapWidget(m_top,
                           new ui::TopBar(std::nullopt, {}, [this] { m_navigation.back(); }));
        // A widget created late joins Qt's focus chain at its end, while the bar stands at the top
        // of the page.
        common::keepTabOrder(this);
    }
    m_topTexts = &texts;
}

QCoro::Task<> TogetherScreen::join() {
    if (!m_document || m_status.phase == TogetherStatus::Phase::done) co_return;
    // Copies are moved into the call, which leaves the members intact for a further join or a
    // change of language.
    Json document = *m_document;
    std::string name = m_name;
    // A start already past is kept, so with start 1000 and now 1300 the user joins 300 seconds in.
    // A start still ahead is pulled back: start 1000 and now 940 give 940. Here now is the moment
    // the page was built, not the moment of the click.
    const double startedAt = std::min(m_start, m_now);
    const std::optional<std::string> noPreset;
    co_await run::startSession(this, m_container, m_navigation, std::move(document),
                               std::move(name), noPreset, startedAt);
}

QWidget* togetherScreen(const platform::ScreenContext& ctx) {
    return new TogetherScreen(ctx.container, common::routerNavigation(ctx.router),
                              ctx.match.param(QStringLiteral("code")));
}

QWidget* showTogetherSheet(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts,
                           const quill::run::ActiveRun& run) {
    // Copied out of the run because the title builder below keeps it, and the reference need not
    // last as long as the sheet.
    const QString name = QString::fromStdString(run.name());
    return showLinkSheet(
        context, std::move(texts), cloud::togetherLink(run.plan(), run.session().startedAt),
        [name](const l10n::AppLocalizations& texts) -> QWidget* {
            return new ui::SheetTitle(texts.togetherTitle(), texts.togetherInviteBody(name));
        });
}

}  // namespace quill::features::rooms
