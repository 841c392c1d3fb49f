#include "features/rooms/together_screen.h"

#include "cloud/share.h"
#include "engine/run.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/rooms/room_sheets.h"
#include "features/run/start_session.h"
#include "l10n/l10n.h"
#include "state/core_providers.h"
#include "state/try_expand.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/label.h"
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

TogetherStatus togetherStatus(const engine::Timeline& timeline, double start, double now) {
    const auto texts = l10n::current();
    TogetherStatus status;
    status.position = now - start;
    const engine::RunState state = engine::stateAt(timeline, engine::Session{start, {}}, now);
    if (state.status == engine::Status::pending) {
        status.phase = TogetherStatus::Phase::pending;
        status.line =
            texts->togetherStartsAt(timeOf(start), util::fmtDuration(std::ceil(start - now)));
    } else if (state.status == engine::Status::done || state.status == engine::Status::ended ||
               !state.periodIndex) {
        status.phase = TogetherStatus::Phase::done;
        status.line =
            texts->togetherFinishedAt(timeOf(start + static_cast<double>(timeline.total)));
    } else {
        status.phase = TogetherStatus::Phase::running;
        const engine::Period& period = timeline.periods.at(static_cast<size_t>(*state.periodIndex));
        const QString name = l10n::periodName(QString::fromStdString(period.kind),
                                              QString::fromStdString(period.label));
        const QString left = util::fmtDuration(std::ceil(state.remaining));
        status.line = period.round && period.of && *period.of > 1
                          ? texts->togetherNowRound(name, static_cast<int>(*period.round),
                                                    static_cast<int>(*period.of), left)
                          : texts->togetherNow(name, left);
    }
    status.caption =
        status.phase == TogetherStatus::Phase::done
            ? texts->togetherStartedAt(timeOf(start))
            : texts->togetherStartedAtTotal(timeOf(start), common::totalLabel(&timeline));
    return status;
}

TogetherScreen::TogetherScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, const QString& code, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    const auto texts = l10n::current();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto onBack = [this] { m_navigation.back(); };

    const std::optional<cloud::SharedStart> shared = cloud::togetherFromLink(code);
    const std::optional<engine::Timeline> timeline =
        shared ? state::tryExpand(shared->document) : std::nullopt;
    if (!shared || !timeline) {
        auto* frame = new QWidget();
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new ui::TopBar(std::nullopt, {}, onBack));
        column->addWidget(
            new ui::EmptyState(ui::FocusIcons::share, ui::FocusIcons::close,
                               texts->togetherBadLink(), texts->togetherBadLinkBody()),
            1);
        page->addWidget(frame);
        return;
    }
    m_document = shared->document;
    m_start = shared->start;
    const auto nameMember = m_document->find("name");
    m_name = nameMember != m_document->end() && nameMember->is_string()
                 ? nameMember->get<std::string>()
                 : texts->togetherSharedSession().toStdString();
    // Read once: the screen does not follow the clock by itself.
    m_now = m_container.read(state::clockProvider)();
    m_status = togetherStatus(*timeline, m_start, m_now);
    const bool over = m_status.phase == TogetherStatus::Phase::done;

    auto* strip = new ui::RhythmStrip();
    strip->setModel(
        std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*timeline)));
    strip->setOptions({.size = ui::StripSize::run, .now = m_status.position});
    auto* card = new ui::FocusCard(
        {new ui::KitLabel(m_status.line, type::bodyStrong(), &Palette::ink), strip,
         new ui::KitLabel(m_status.caption, type::caption(), &Palette::inkSoft)},
        12);
    QList<QWidget*> children = {
        new ui::HeroIcon(ui::FocusIcons::share),
        new ui::KitLabel(texts->togetherHeading(QString::fromStdString(m_name)), type::titleLg(),
                         &Palette::ink),
        new ui::KitLabel(texts->togetherJoinBody(), type::body(), &Palette::inkSoft),
        card,
    };
    m_join = new ui::PrimaryButton(
        over ? texts->togetherOver() : texts->togetherJoin(),
        [this] { common::launch(this, join()); }, ui::FocusIcons::play);
    m_join->setEnabled(!over);
    page->addWidget(new common::ScreenWithFooter(new ui::TopBar(std::nullopt, {}, onBack),
                                                 {common::pageColumn(children, 12)},
                                                 new ui::Footer({m_join})));
}

QCoro::Task<> TogetherScreen::join() {
    if (!m_document || m_status.phase == TogetherStatus::Phase::done) co_return;
    Json document = *m_document;
    std::string name = m_name;
    const double startedAt = std::min(m_start, m_now);
    const std::optional<std::string> noPreset;
    co_await run::startSession(this, m_container, m_navigation, std::move(document),
                               std::move(name), noPreset, startedAt);
}

QWidget* togetherScreen(const platform::ScreenContext& ctx) {
    return new TogetherScreen(ctx.container, common::routerNavigation(ctx.router),
                              ctx.match.param(QStringLiteral("code")));
}

QWidget* showTogetherSheet(QWidget* context, const quill::run::ActiveRun& run) {
    const QString name = QString::fromStdString(run.name());
    return showLinkSheet(context, cloud::togetherLink(run.plan(), run.session().startedAt),
                         [name](const l10n::AppLocalizations& texts) -> QWidget* {
                             return new ui::SheetTitle(texts.togetherTitle(),
                                                       texts.togetherInviteBody(name));
                         });
}

}  // namespace quill::features::rooms
