/*
 * Draws a group's weekly figures: a bar for each week, the chosen week's numbers and how many
 * members were counted. A watch stores the texts and the group's dashboard and calls render(),
 * which rebuilds the card's body from the fields. Tapping a pill or a bar only changes m_preset or
 * m_week and renders again from the same dashboard. Figures arrive as optionals, and a missing one
 * is shown as a placeholder text or a bar in a muted colour, not as zero.
 */
#include "features/groups/group_totals.h"

#include "features/common/layout_helpers.h"
#include "features/groups/group_tile.h"
#include "l10n/texts_entry.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/kit_paint.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/text_paint.h"
#include "util/format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::features::groups {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

QString dayOf(const l10n::AppLocalizations& texts, const QDateTime& week) {
    return texts.dateDayMonth(week.date().day(), util::monthName(week.date().month()));
}

// One week's column: the bar at the bottom of its area, the day of the month under it.
class WeekColumn : public ui::Pressable {
public:
    // The height is worked out by the caller, because it depends on the other weeks. Absence is
    // kept as its own flag, so painting need not infer it from the height.
    WeekColumn(const l10n::AppLocalizations& texts, const cloud::GroupWeek& week, double height,
               bool selected)
        : m_height(height),
          m_absent(!week.focusMinutes),
          m_selected(selected),
          m_day(QString::number(week.week.date().day())) {
        setSemanticLabel(texts.groupsWeekOf(dayOf(texts, week.week)));
        ui::setAccessibleSelected(this, selected);
        setMinimumWidth(16);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Room for the bar area, a gap of 4 and one line of text. The line height is rounded up so
        // the day isn't cut off; paintEvent uses the same gap.
        setFixedHeight(static_cast<int>(kBarArea) + 4 +
                       static_cast<int>(std::ceil(type::micro().lineHeight)));
    }
    double barHeight() const { return m_height; }

protected:
    void paintEvent(QPaintEvent* event) override {
        ui::Pressable::paintEvent(event);
        const Palette& c = theme::FocusContext::c(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = 3;
        // The top is set from the height, so all bars stand on one baseline at kBarArea. A column
        // 30 wide gets a bar 24 wide, starting at 3.
        const QRectF bar(inset, kBarArea - m_height, width() - 2 * inset, m_height);
        // A week without a figure keeps the muted colour even when selected. Other bars are solid
        // when selected and at 45% opacity when not.
        QColor fill = m_absent ? c.sunken : c.focus;
        if (!m_absent && !m_selected) fill.setAlphaF(0.45);
        // The corner radius is at most half the height: a bar 4 high gets 2, one 20 high gets 6.
        ui::paintBox(painter, bar, std::min(6.0, m_height / 2), fill);
        const double textW = ui::textWidth(type::micro(), m_day);
        ui::drawTextLine(painter, type::micro(), m_day,
                         QPointF((width() - textW) / 2, kBarArea + 4),
                         m_selected ? c.ink : c.inkSoft);
    }

private:
    double m_height;
    bool m_absent;
    bool m_selected;
    QString m_day;
};

// A label over a value in numerals, or over a placeholder; read out as one item.
QWidget* figure(const QString& label, const std::optional<QString>& value,
                const QString& placeholder) {
    auto* box = new QWidget();
    auto* column = ui::columnLayout(box, 2);
    column->addWidget(new ui::KitLabel(label, type::caption(), &Palette::inkSoft));
    if (value) {
        column->addWidget(new ui::KitLabel(*value, type::numeralMd(), &Palette::ink));
    } else {
        column->addWidget(new ui::KitLabel(placeholder, type::label(), &Palette::inkSoft));
    }
    // The name joins label and value, or label and placeholder, so the box makes sense without its
    // two child labels.
    box->setAccessibleName(label + QStringLiteral(": ") + value.value_or(placeholder));
    box->setMinimumWidth(96);
    return box;
}

}  // namespace

// Scales each week against the busiest one, and returns one height per week in the same order,
// which WeekBars relies on when it indexes both. For 30 minutes, 120 minutes and no figure, the
// largest is 120, so the bars are a quarter of kBarArea (or kBarLeast if that is more), the full
// kBarArea, and kBarAbsent.
std::vector<double> weekBarHeights(const std::vector<cloud::GroupWeek>& weeks) {
    int64_t most = 0;
    for (const cloud::GroupWeek& week : weeks) most = std::max(most, week.focusMinutes.value_or(0));
    // At least 1, so that weeks that are all zero don't divide by zero; each of them then gets
    // kBarLeast.
    const double top = static_cast<double>(std::max<int64_t>(most, 1));
    std::vector<double> out;
    for (const cloud::GroupWeek& week : weeks) {
        if (!week.focusMinutes) {
            out.push_back(kBarAbsent);
            continue;
        }
        out.push_back(
            std::max(kBarLeast, static_cast<double>(*week.focusMinutes) / top * kBarArea));
    }
    return out;
}

// With no choice the last week is shown, and a choice out of range moves to the nearest end: of 4
// weeks, none gives 3, 9 gives 3 and -1 gives 0. The early return keeps std::clamp from getting an
// upper bound below its lower one. Its 0 is no valid index into an empty list, so render() leaves
// before indexing.
int shownWeek(std::optional<int> selected, int weekCount) {
    if (weekCount <= 0) return 0;
    return std::clamp(selected.value_or(weekCount - 1), 0, weekCount - 1);
}

WeekBars::WeekBars(const l10n::AppLocalizations& texts, std::vector<cloud::GroupWeek> weeks,
                   int selected, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent) {
    auto* row = ui::rowLayout(this, 4);
    const std::vector<double> heights = weekBarHeights(weeks);
    for (size_t i = 0; i < weeks.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* column = new WeekColumn(texts, weeks[i], heights[i], index == selected);
        column->setOnTap([onSelect, index] {
            // The callback may be empty; a tap then does nothing.
            if (onSelect) onSelect(index);
        });
        m_columns.push_back(column);
        // Equal stretch gives every week the same share of the width.
        row->addWidget(column, 1, Qt::AlignBottom);
    }
}

QSize WeekBars::sizeHint() const {
    return {200, static_cast<int>(kBarArea) + 24};
}

GroupTotals::GroupTotals(platform::ProviderContainer& container, cloud::OwnedGroup group,
                         QWidget* parent)
    : QWidget(parent), m_container(container), m_group(std::move(group)) {
    auto* column = ui::columnLayout(this, ui::kStyleSpacing);
    auto* bodyHost = new QWidget();
    m_body = ui::columnLayout(bodyHost, 12);
    column->addWidget(new ui::FocusCard({bodyHost}, 12, 16));
    const std::string id = m_group.id;
    // Set up after m_body, because the callback renders into that layout. Watching both providers
    // means that a change of language or of the dashboard redraws the card.
    m_watch.emplace(m_container, [this, id](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        m_dashboard = ref.watch(cloud::groupDashboardProvider(id));
        render();
    });
}

GroupTotals::~GroupTotals() {
    // Stops the watch before the members go, so no render() can run on a card being destroyed.
    m_watch.reset();
}

// No id means all presets together. m_week is kept, so the same position is shown in the new
// series: with index 5 chosen, a preset with 3 weeks shows index 2, and going back shows 5 again.
void GroupTotals::choosePreset(std::optional<std::string> id) {
    m_preset = std::move(id);
    render();
}

void GroupTotals::chooseWeek(int index) {
    m_week = index;
    render();
}

// Leaves early, in this order, when there is no dashboard, when too few members are counted and
// when there are no weeks. The pill and figure lists are cleared first, so after an early exit
// they are empty and don't refer to the previous drawing. The header is drawn in every case.
void GroupTotals::render() {
    const auto texts = m_texts;
    common::clearLayout(m_body);
    m_pills.clear();
    m_figures.clear();
    const QString kind = QString::fromStdString(m_group.kind);
    const cloud::GroupDashboard* held = m_dashboard.valueOrNull();

    // The header: the title and what the figures mean.
    auto* header = new QWidget();
    auto* headerRow = ui::rowLayout(header, ui::kStyleSpacing);
    headerRow->addWidget(new ui::KitLabel(texts->groupsTotals(), type::title(), &Palette::ink), 1);
    // Until a dashboard is there to give the real minimum, the note is worded with 5.
    const int least = held ? static_cast<int>(held->minMembers) : 5;
    headerRow->addWidget(
        new ui::InfoButton(texts->groupsTotals(), texts->groupsTotalsNote(kind, least)));
    m_body->addWidget(header);

    if (!held) {
        // Errors are looked at only when no dashboard is held, so a held one is still drawn.
        if (m_dashboard.hasError()) {
            m_body->addWidget(new ui::KitLabel(texts->creatorsCouldNotReach(), type::caption(),
                                               &Palette::inkSoft));
            const std::string id = m_group.id;
            // Only invalidates the provider; the new state comes back through the watch, which
            // renders again.
            auto* retry = new ui::QuietButton(texts->commonTryAgain(), [this, id] {
                m_container.invalidate(cloud::groupDashboardProvider(id));
            });
            m_body->addWidget(retry, 0, Qt::AlignLeft);
        } else {
            m_body->addWidget(new ui::ProgressRing(24), 0, Qt::AlignHCenter);
        }
        return;
    }
    const cloud::GroupDashboard& d = *held;
    // This exit also guards the code below, which reads *d.counted without testing it.
    if (!d.counted) {
        m_body->addWidget(
            new ui::EmptyNote(ui::FocusIcons::bars, std::nullopt,
                              texts->groupsCountedTooFew(static_cast<int>(d.minMembers),
                                                         static_cast<int>(d.memberCount), kind)));
        return;
    }
    const cloud::GroupPresetWeeks* preset = nullptr;
    // If the chosen preset isn't in this dashboard, `preset` stays null and the totals of all
    // presets are shown. m_preset isn't cleared, so the choice applies again if the preset
    // returns.
    for (const cloud::GroupPresetWeeks& entry : d.presets) {
        if (m_preset && entry.presetId == *m_preset) preset = &entry;
    }
    const std::vector<cloud::GroupWeek>& weeks = preset ? preset->weeks : d.weeks;
    // Has to come before a week is picked, as indexing an empty list would be out of bounds.
    if (weeks.empty()) {
        auto* note = new ui::EmptyNote(ui::FocusIcons::bars);
        note->setAccessibleName(texts->commonNothingYet());
        m_body->addWidget(note);
        return;
    }
    // For all presets together, one scheduled preset is enough for the on-time figure to apply.
    const bool scheduled =
        preset ? preset->scheduled
               : std::any_of(d.presets.begin(), d.presets.end(),
                             [](const cloud::GroupPresetWeeks& p) { return p.scheduled; });
    const int index = shownWeek(m_week, static_cast<int>(weeks.size()));
    const cloud::GroupWeek& w = weeks[static_cast<size_t>(index)];
    const QString fewer = texts->groupsFewer(static_cast<int>(d.minMembers));

    // With a single preset there is nothing to choose between, so no pills are made.
    if (d.presets.size() >= 2) {
        m_pills.push_back(new ui::Pill(
            texts->groupsAllPresets(), preset == nullptr, [this] { choosePreset(std::nullopt); },
            true));
        for (const cloud::GroupPresetWeeks& entry : d.presets) {
            const std::string id = entry.presetId;
            // The selected pill is found by address, which works only because both loops go over
            // d.presets by reference; a copied entry would never match.
            m_pills.push_back(new ui::Pill(
                QString::fromStdString(entry.name), preset == &entry,
                [this, id] { choosePreset(id); }, true));
        }
        m_body->addWidget(common::pillWrap(m_pills));
    }
    // Gets the clamped index and not m_week, so the highlighted bar is the week whose figures
    // stand below.
    m_body->addWidget(
        new WeekBars(*texts, weeks, index, [this](int chosen) { chooseWeek(chosen); }));
    m_body->addWidget(new ui::KitLabel(texts->groupsWeekOf(dayOf(*texts, w.week)), type::caption(),
                                       &Palette::inkSoft));

    const std::optional<QString> ran =
        w.ran ? std::optional<QString>(
                    texts->groupsRanOf(static_cast<int>(*w.ran), static_cast<int>(*d.counted)))
              : std::nullopt;
    const std::optional<QString> focus =
        w.focusMinutes
            ? std::optional<QString>(util::fmtShort(static_cast<double>(*w.focusMinutes) * 60))
            : std::nullopt;
    std::optional<QString> onTime;
    QString onTimePlaceholder = fewer;
    // The schedule is checked first, so an unscheduled preset says so even if the week has a
    // value. A scheduled one shows its percentage, or the too-few text when the value is missing.
    if (!scheduled) {
        onTimePlaceholder = texts->groupsNotScheduled();
    } else if (w.onTime) {
        onTime = texts->groupsPercent(static_cast<int>(*w.onTime));
    }
    // Holds the same three texts as the boxes below, in the same order, with placeholders filled
    // in.
    m_figures << ran.value_or(fewer) << focus.value_or(fewer) << onTime.value_or(onTimePlaceholder);
    auto* figures = new QWidget();
    auto* flow = new ui::FlowLayout(16, 12, false, figures);
    flow->addWidget(figure(texts->groupsColRan(), ran, fewer));
    flow->addWidget(figure(texts->homeTitle(), focus, fewer));
    flow->addWidget(figure(texts->groupsColOnTime(), onTime, onTimePlaceholder));
    m_body->addWidget(figures);

    auto* counted = new QWidget();
    auto* countedRow = ui::rowLayout(counted, 8);
    countedRow->addWidget(new Glyph(ui::FocusIcons::people, 20, &Palette::inkSoft), 0,
                          Qt::AlignTop);
    countedRow->addWidget(
        new ui::KitLabel(texts->groupsCounted(static_cast<int>(*d.counted),
                                              static_cast<int>(d.memberCount), kind),
                         type::caption(), &Palette::inkSoft),
        1);
    m_body->addWidget(counted);
}

}  // namespace quill::features::groups
