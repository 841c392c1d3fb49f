#include "features/history/insight_cards.h"

#include "features/common/draft.h"
#include "l10n/l10n.h"
#include "platform/router.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::history {

namespace qh = quill::history;
using theme::FocusContext;
using theme::Palette;
namespace FocusType = theme::FocusType;

namespace {

constexpr double kMinShare = 0.15;
constexpr int kRowHeight = 32;
constexpr int kHeaderHeight = 20;
constexpr int kPartColumn = 66;

QWidget* vbox(const QList<QWidget*>& children, int spacing) {
    return ui::column(children, {.spacing = spacing});
}

ui::KitLabel* heading(const QString& text) {
    auto* title = new ui::KitLabel(text, FocusType::title(), &Palette::ink);
    ui::setAccessibleRole(title, QAccessible::Heading);
    return title;
}

// Puts `body` in place of the card's previous body (the title stays above it).
void swapBody(ui::FocusCard* card, QPointer<QWidget>& slot, QWidget* body) {
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = body;
    card->addChild(body);
}

void connectTheme(QWidget* w) {
    QObject::connect(&FocusContext::instance(), &FocusContext::themeChanged, w,
                     qOverload<>(&QWidget::update));
}

QString weekdayShortOf(int weekday) {
    // 1 to 7 January 2024 ran Monday to Sunday.
    return util::weekdayShort(QDateTime(QDate(2024, 1, weekday), QTime(12, 0)));
}

}  // namespace

// ---- Values ----

double timeCellOpacity(double cell, double gridMax) {
    if (cell <= 0 || gridMax <= 0) return 0;
    return std::max(cell / gridMax, kMinShare);
}

double ratingTileOpacity(double average) {
    return std::clamp((average - 1) / 4, kMinShare, 1.0);
}

QString ratingText(const l10n::AppLocalizations& texts, const qh::Ratings& ratings) {
    const auto average = ratings.average();
    return average ? texts.historyRatingOf(qh::fmtRating(*average)) : texts.historyNotRated();
}

QString bestTimeLabel(const l10n::AppLocalizations& texts, const qh::SecondsGrid& byTime) {
    const auto totals = qh::partTotals(byTime);
    QStringList parts;
    for (size_t i = 0; i < qh::kDayParts.size(); ++i)
        parts << qh::labelOf(qh::kDayParts[i]) + QLatin1Char(' ') + util::fmtShort(totals[i]);
    return texts.historyBestLabel(parts.join(QStringLiteral(", ")));
}

QString feltByPartLabel(const l10n::AppLocalizations& texts, const qh::RatingsGrid& ratings) {
    const auto byPart = qh::ratingsByPart(ratings);
    QStringList parts;
    for (size_t i = 0; i < qh::kDayParts.size(); ++i)
        parts << qh::labelOf(qh::kDayParts[i]) + QLatin1Char(' ') + ratingText(texts, byPart[i]);
    return texts.historyFeltByPart(parts.join(QStringLiteral(", ")));
}

QString feltByWeekdayLabel(const l10n::AppLocalizations& texts, const qh::RatingsGrid& ratings) {
    const auto byDay = qh::ratingsByWeekday(ratings);
    QStringList days;
    for (int d = 1; d <= 7; ++d)
        days << util::weekdayName(d) + QLatin1Char(' ') +
                    ratingText(texts, byDay[static_cast<size_t>(d - 1)]);
    return texts.historyFeltByWeekday(days.join(QStringLiteral(", ")));
}

int ratedTotal(const qh::RatingsGrid& ratings) {
    int total = 0;
    for (const auto& part : qh::ratingsByPart(ratings)) total += part.count;
    return total;
}

QString feltCaption(const l10n::AppLocalizations& texts, const qh::RatingsGrid& ratings) {
    QString caption = texts.historyLast8Weeks(texts.historyRatedRounds(ratedTotal(ratings)));
    if (const auto line = qh::ratingLine(ratings)) caption += QLatin1Char(' ') + *line;
    return caption;
}

// ---- Time grid ----

TimeGrid::TimeGrid(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeaderHeight + 4 * kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::hideFromAccessibility(this);
    connectTheme(this);
}

void TimeGrid::setGrid(const qh::SecondsGrid& grid) {
    m_grid = grid;
    m_max = 0;
    for (const auto& day : grid)
        for (double cell : day) m_max = std::max(m_max, cell);
    update();
}

double TimeGrid::opacityAt(int weekday, qh::DayPart part) const {
    return timeCellOpacity(m_grid[static_cast<size_t>(weekday - 1)][static_cast<size_t>(part)],
                           m_max);
}

QSize TimeGrid::sizeHint() const {
    return {kPartColumn + 7 * 36, height()};
}

void TimeGrid::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& style = FocusType::stripSmall();
    const double labelTop = (kRowHeight - style.lineHeight) / 2;
    for (size_t r = 0; r < qh::kDayParts.size(); ++r) {
        const double top = kHeaderHeight + static_cast<double>(r) * kRowHeight;
        ui::drawTextLine(p, style,
                         ui::elideText(style, qh::labelOf(qh::kDayParts[r]), kPartColumn - 4),
                         {0, top + labelTop}, c.inkSoft);
    }
    const double column = (width() - kPartColumn) / 7.0;
    const double side = std::max(4.0, std::min(column, double(kRowHeight)) - 4);
    for (int d = 0; d < 7; ++d) {
        const double left = kPartColumn + d * column;
        const QString name = weekdayShortOf(d + 1);
        const double w = ui::textWidth(style, name);
        ui::drawTextLine(p, style, name, {left + (column - w) / 2, 0}, c.inkSoft);
        for (size_t r = 0; r < qh::kDayParts.size(); ++r) {
            const double top = kHeaderHeight + static_cast<double>(r) * kRowHeight;
            const QRectF cell(left + (column - side) / 2, top + (kRowHeight - side) / 2, side,
                              side);
            const double opacity = opacityAt(d + 1, qh::kDayParts[r]);
            if (opacity > 0) {
                p.setBrush(theme::withAlpha(c.focus, opacity));
                p.setPen(QPen(c.lineStrong, 1));
                p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(c.sunken);
                p.drawRoundedRect(cell, 4, 4);
            }
        }
    }
}

// ---- Rating bars ----

namespace {
constexpr int kBarRow = 28;
constexpr int kBarLabel = 82;
constexpr int kBarValue = 40;
}  // namespace

RatingBars::RatingBars(QWidget* parent) : QWidget(parent) {
    setFixedHeight(4 * kBarRow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connectTheme(this);
}

void RatingBars::setRatings(const std::array<qh::Ratings, 4>& byPart) {
    m_byPart = byPart;
    update();
}

QSize RatingBars::sizeHint() const {
    return {280, height()};
}

void RatingBars::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& labelStyle = FocusType::stripSmall();
    const auto& valueStyle = FocusType::numeralSm();
    const double track = std::max(8.0, double(width() - kBarLabel - kBarValue - 8));
    for (size_t i = 0; i < m_byPart.size(); ++i) {
        const double top = static_cast<double>(i) * kBarRow;
        ui::drawTextLine(p, labelStyle,
                         ui::elideText(labelStyle, qh::labelOf(qh::kDayParts[i]), kBarLabel - 6),
                         {0, top + (kBarRow - labelStyle.lineHeight) / 2}, c.inkSoft);
        const QRectF trackRect(kBarLabel, top + (kBarRow - 12) / 2.0, track, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(c.sunken);
        p.drawRoundedRect(trackRect, 3, 3);
        const auto average = m_byPart[i].average();
        if (!average) continue;
        QRectF bar = trackRect;
        bar.setWidth(track * std::clamp(*average / 5, 0.0, 1.0));
        p.setBrush(c.focus);
        p.setPen(QPen(c.lineStrong, 1));
        p.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        const QString value = qh::fmtRating(*average);
        const double w = ui::textWidth(valueStyle, value);
        ui::drawTextLine(p, valueStyle, value,
                         {width() - w, top + (kBarRow - valueStyle.lineHeight) / 2}, c.ink);
    }
}

// ---- Weekday tiles ----

WeekdayTiles::WeekdayTiles(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeaderHeight + 4 + 32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connectTheme(this);
}

void WeekdayTiles::setRatings(const std::array<qh::Ratings, 7>& byWeekday) {
    m_byWeekday = byWeekday;
    update();
}

double WeekdayTiles::opacityAt(int weekday) const {
    const auto average = m_byWeekday[static_cast<size_t>(weekday - 1)].average();
    return average ? ratingTileOpacity(*average) : 0;
}

QSize WeekdayTiles::sizeHint() const {
    return {280, height()};
}

void WeekdayTiles::paintEvent(QPaintEvent*) {
    const Palette& c = FocusContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& style = FocusType::stripSmall();
    const double column = width() / 7.0;
    for (int d = 0; d < 7; ++d) {
        const double left = d * column;
        const QString name = weekdayShortOf(d + 1);
        ui::drawTextLine(p, style, name, {left + (column - ui::textWidth(style, name)) / 2, 0},
                         c.inkSoft);
        const QRectF tile(left + 2, kHeaderHeight + 4, std::max(1.0, column - 4), 32);
        const auto average = m_byWeekday[static_cast<size_t>(d)].average();
        if (!average) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.sunken);
            p.drawRoundedRect(tile, 4, 4);
            continue;
        }
        p.setBrush(theme::withAlpha(c.focus, ratingTileOpacity(*average)));
        p.setPen(QPen(c.lineStrong, 1));
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QString value = qh::fmtRating(*average);
        ui::drawTextLine(p, style, value,
                         {tile.center().x() - ui::textWidth(style, value) / 2,
                          tile.center().y() - style.lineHeight / 2},
                         c.ink);
    }
}

// ---- Best-time card ----

BestTimeCard::BestTimeCard(std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : ui::FocusCard({}, 12, 16, parent), m_texts(std::move(texts)) {
    addChild(heading(m_texts->historyBestTitle()));
}

void BestTimeCard::set(const qh::SecondsGrid& byTime, const std::optional<qh::TopPreset>& top) {
    if (m_built && byTime == m_byTime && top == m_top) return;
    const bool wasEmpty = !m_line;
    m_byTime = byTime;
    m_top = top;
    m_line = qh::bestTimeLine(byTime, top);
    const auto& texts = m_texts;
    if (!m_line) {
        if (!m_built || !wasEmpty) {
            swapBody(this, m_body,
                     new ui::EmptyNote(ui::FocusIcons::schedule, std::nullopt,
                                       texts->historyBestEmpty()));
        }
    } else if (m_built && !wasEmpty && m_grid && m_caption) {
        m_grid->setGrid(byTime);
        m_body->setAccessibleName(bestTimeLabel(*texts, byTime));
        m_caption->setText(texts->historyLast4Weeks(*m_line));
    } else {
        auto* grid = new TimeGrid();
        grid->setGrid(byTime);
        auto* caption = new ui::KitLabel(texts->historyLast4Weeks(*m_line), FocusType::caption(),
                                         &Palette::inkSoft);
        auto* body = vbox({grid, caption}, 10);
        body->setAccessibleName(bestTimeLabel(*texts, byTime));
        m_grid = grid;
        m_caption = caption;
        swapBody(this, m_body, body);
    }
    m_built = true;
}

// ---- Ratings card ----

RatingsCard::RatingsCard(std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent)
    : ui::FocusCard({}, 12, 16, parent), m_texts(std::move(texts)) {
    addChild(heading(m_texts->historyFeltTitle()));
}

QString RatingsCard::caption() const {
    return m_caption ? m_caption->text() : QString();
}

void RatingsCard::set(const qh::RatingsGrid& ratings) {
    if (m_built && ratings == m_ratings) return;
    m_built = true;
    m_ratings = ratings;
    const std::vector<qh::BestTime> bestTimes = qh::bestTimesByRating(ratings);
    const auto& texts = m_texts;
    if (ratedTotal(ratings) == 0) {
        swapBody(this, m_body,
                 new ui::EmptyNote(ui::FocusIcons::bars, std::nullopt, texts->historyFeltEmpty()));
        return;
    }
    // Ratings change only when a rated session comes or goes: the body is made anew.
    QList<QWidget*> children;
    auto* bars = new RatingBars();
    bars->setRatings(qh::ratingsByPart(ratings));
    bars->setAccessibleName(feltByPartLabel(*texts, ratings));
    children << bars;

    auto* tiles = new WeekdayTiles();
    tiles->setRatings(qh::ratingsByWeekday(ratings));
    tiles->setAccessibleName(feltByWeekdayLabel(*texts, ratings));
    m_tiles = tiles;
    children << tiles;

    if (!bestTimes.empty()) {
        children << new ui::KitLabel(texts->historyBestTimes(), FocusType::bodyStrong(),
                                     &Palette::ink);
        int position = 1;
        for (const qh::BestTime& best : bestTimes) {
            auto* row = new QWidget();
            auto* line = ui::rowLayout(row);
            auto* number = new ui::KitLabel(QString::number(position++), FocusType::numeralSm(),
                                            &Palette::inkSoft);
            number->setFixedWidth(28);
            line->addWidget(number, 0, Qt::AlignVCenter);
            const QString title = texts->insightsBestTimeLabel(util::weekdayName(best.weekday),
                                                               qh::labelOf(best.part).toLower());
            const QString rounds = texts->historyRatedRounds(best.ratings.count);
            line->addWidget(new ui::TextCol(title, rounds), 1);
            const QString average = qh::fmtRating(*best.ratings.average());
            line->addWidget(new ui::KitLabel(average, FocusType::numeralSm(), &Palette::ink), 0,
                            Qt::AlignVCenter);
            row->setAccessibleName(title + QStringLiteral(", ") + rounds + QStringLiteral(", ") +
                                   texts->historyRatingOf(average));
            for (auto* child : row->findChildren<QWidget*>()) ui::hideFromAccessibility(child);
            children << row;
        }
    }
    auto* caption =
        new ui::KitLabel(feltCaption(*texts, ratings), FocusType::caption(), &Palette::inkSoft);
    m_caption = caption;
    children << caption;
    swapBody(this, m_body, vbox(children, 12));
}

// ---- Suggestion card ----

SuggestionCard::SuggestionCard(std::shared_ptr<const l10n::AppLocalizations> texts,
                               common::Navigation navigation,
                               std::function<void(const qh::FocusSuggestion&)> onDismiss,
                               QWidget* parent)
    : ui::FocusCard({}, 12, 16, parent),
      m_texts(std::move(texts)),
      m_navigation(std::move(navigation)),
      m_onDismiss(std::move(onDismiss)) {}

void SuggestionCard::set(const qh::FocusSuggestion& suggestion,
                         const std::optional<state::StoredPreset>& preset) {
    const bool samePreset =
        m_preset.has_value() == preset.has_value() && (!preset || preset->id() == m_preset->id());
    if (m_suggestion && *m_suggestion == suggestion && samePreset) {
        m_preset = preset;
        return;
    }
    m_suggestion = suggestion;
    m_preset = preset;
    const auto& texts = m_texts;
    auto* text = new ui::KitLabel(suggestion.text, FocusType::body(), &Palette::ink);
    auto* buttons = new QWidget();
    auto* flow = new ui::FlowLayout(8, 8, false, buttons);
    if (preset) {
        flow->addWidget(new ui::SecondaryButton(suggestion.action, [this] { apply(); }));
    }
    flow->addWidget(new ui::QuietButton(texts->commonNotNow(), [this] { dismiss(); }));
    swapBody(this, m_body, vbox({text, buttons}, 12));
}

void SuggestionCard::apply() {
    if (!m_suggestion || !m_preset) return;
    if (!m_suggestion->definition) {
        m_navigation.pushTo(platform::Location::of(
                                {QStringLiteral("preset"), QString::fromStdString(m_preset->id())})
                                .toString());
        return;
    }
    common::Draft::Changes changes;
    changes.definition = std::make_shared<const Json>(*m_suggestion->definition);
    m_navigation.pushWith(QStringLiteral("/edit"), common::Draft::of(*m_preset).copyWith(changes));
}

void SuggestionCard::dismiss() {
    if (m_suggestion && m_onDismiss) m_onDismiss(*m_suggestion);
}

}  // namespace quill::features::history
