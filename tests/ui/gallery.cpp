/*
 * Builds sample pages out of the kit's widgets and renders one page, in a chosen theme, to an
 * image. galleryPages() pairs a name and a width with a builder function, and renderGalleryPage()
 * runs that builder on a temporary root widget. The root must have its theme scope and a vertical
 * box layout before the builder runs, because builders cast the layout without a check and may
 * read theme colours at once. Widgets are created without a parent and get one when they are added
 * to a layout, so a page's widgets go away with its root. A running QApplication is needed, as for
 * any QWidget.
 */
#include "gallery.h"

#include "theme/focus_context.h"
#include "themed_page.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/brand.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/motion.h"
#include "ui/period_bar.h"
#include "ui/preset_icons.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace quill::theme;
using namespace quill::ui;
using quill::theme::Palette;

namespace {

using Page = quill::testsupport::ThemedPage;

class Surface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(FocusContext::c(this).surface);
        p.drawRoundedRect(rect(), 16, 16);
    }
};

void iconsPage(QWidget* page) {
    auto* grid = new QGridLayout();
    grid->setSpacing(14);
    // Walks the icons by number, so the enumerators must run from 0 to kFocusIconCount - 1 without
    // gaps for the cast to give a real icon each time.
    for (int i = 0; i < kFocusIconCount; ++i) {
        auto* icon = new FocusIcon(static_cast<FocusIcons>(i), 24);
        // Only the pointer is handed over, so fromLatin1 reads up to a terminating zero: the names
        // must be null-terminated.
        icon->setToolTip(QString::fromLatin1(iconName(static_cast<FocusIcons>(i)).data()));
        // Ten icons to a row: icon 23 lands in row 2, column 3.
        grid->addWidget(icon, i / 10, i % 10);
    }
    // Row 6, column 9 is where icon 69 would go. The cell stays free for the logo while there are
    // at most 69 icons; with more, the grid would lay two widgets over each other.
    grid->addWidget(new BrandLogo(BrandLogos::google, 24), 6, 9);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(grid);
    auto* big = new QHBoxLayout();
    // The accent colour is looked up while the page is built, so the theme scope has to be on the
    // page by now. Setting it later would leave this lookup with another theme's colour.
    for (FocusIcons i : {FocusIcons::play, FocusIcons::timer, FocusIcons::heartOn, FocusIcons::eye,
                         FocusIcons::ocean, FocusIcons::extension})
        big->addWidget(new FocusIcon(i, 48, FocusContext::c(page).focusInk));
    big->addWidget(new BrandLogo(BrandLogos::google, 48));
    static_cast<QVBoxLayout*>(page->layout())->addLayout(big);
}

// Makes a session of nine blocks: 0 is the transition, 1 to 6 are three rounds of focus and short
// break, 7 is the long break and 8 the custom block. The lengths add up to 120 + 3 × 1800 + 900 +
// 600 = 7020 seconds. The indices and times used further down depend on this order.
std::shared_ptr<const StripModel> sampleModel(bool withTarget) {
    auto m = std::make_shared<StripModel>();
    // Appends one block. Without a label the block keeps its default, which is how the second and
    // third focus blocks differ from the first.
    auto add = [&](const char* kind, double s, const char* label = nullptr) {
        StripBlock b;
        b.kind = kind;
        b.seconds = s;
        if (label) b.label = label;
        m->blocks.push_back(b);
    };
    add("transition", 120);
    for (int r = 0; r < 3; ++r) {
        add("focus", 1500, r == 0 ? "Deep work" : nullptr);
        add("short-break", 300);
    }
    add("long-break", 900);
    add("custom", 600, "Review");
    // Block 1 is the first focus block, and both cue times fall within its 1500 seconds. The index
    // is valid only after the blocks above have been added.
    m->blocks[1].cues = {{600, quill::engine::CueMode::pause},
                         {1200, quill::engine::CueMode::along}};
    // Marks the custom block, so it has to come after the last add; a block appended later would
    // take its place at the back.
    m->blocks.back().open = true;
    // Blocks 1 to 6 are the three focus and break rounds, which matches the three values here.
    // Changing the number of rounds means changing them as well.
    m->brackets = {{1, 6, 3}};
    // Measured along the blocks, 6000 falls in the long break, which runs from 5520 to 6420.
    // Without a target the field keeps its default.
    if (withTarget) m->target = 6000;
    return m;
}

void stripPage(QWidget* page) {
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    for (StripSize size : {StripSize::micro, StripSize::run, StripSize::editor}) {
        auto* strip = new RhythmStrip();
        strip->setModel(sampleModel(size == StripSize::editor));
        // Designated initialisers must keep the order in which the options are declared. The
        // blocks before block 3 take 120 + 1500 + 300 = 1920 seconds, so a position of 2400 is 480
        // seconds into the second focus block; the editor strip selects that same block. The
        // explicit optional types give both branches of each conditional a common type.
        strip->setOptions(
            {.size = size,
             .now = size == StripSize::run ? std::optional<double>(2400) : std::nullopt,
             .selected = size == StripSize::editor ? std::optional<int>(3) : std::nullopt,
             .showTarget = size == StripSize::editor,
             .ruler = size == StripSize::editor});
        layout->addWidget(strip);
    }
    // A focus period of 1500 seconds cut by a pause: 700 before, 200 paused, 800 after, then the
    // break. The pause is a block of its own with its flag set.
    auto paused = std::make_shared<StripModel>();
    // The first entry spells out std::tuple and so fixes the element type for the braced ones
    // after it; its length must stay a double.
    for (auto [kind, s, pause] : {std::tuple{"focus", 700.0, false},
                                  {"pause", 200.0, true},
                                  {"focus", 800.0, false},
                                  {"short-break", 300.0, false}}) {
        StripBlock b;
        b.kind = kind;
        b.seconds = s;
        b.pause = pause;
        paused->blocks.push_back(b);
    }
    auto* replay = new RhythmStrip();
    replay->setModel(paused);
    replay->setOptions({.size = StripSize::run});
    layout->addWidget(replay);
    quill::engine::Period period;
    period.kind = "focus";
    period.duration = 1500;
    // The values are positional and must follow the declared order of the fields. One cue carries
    // a text and the other none, so both forms appear on the bar.
    period.cues = {{300, 0, quill::engine::CueMode::pause, "Stretch"},
                   {1380, 60, quill::engine::CueMode::along, std::nullopt}};
    auto* bar = new PeriodBar();
    bar->setPeriod(period);
    // About 47 percent of the period's 1500 seconds, keeping the bar between empty and full.
    bar->setProgress(700, 1500);
    layout->addWidget(bar);
}

// The cast is unchecked: the page must carry a QVBoxLayout, as renderGalleryPage() sets up.
// Without a layout this returns null and the first addWidget on it fails.
QVBoxLayout* column(QWidget* page) {
    return static_cast<QVBoxLayout*>(page->layout());
}

// Returns a widget without a parent, so the caller must put it in a layout to give it an owner.
// The row layout belongs to that widget, which makes it the parent of all the items passed in.
QWidget* hbox(const QList<QWidget*>& items, int spacing = 12) {
    auto* w = new QWidget();
    auto* row = new QHBoxLayout(w);
    // Drops the layout's default margins, so the row starts at the same left edge as widgets
    // placed directly in the column.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* i : items) row->addWidget(i);
    // The stretch takes the leftover width, which keeps the items at the left instead of spread
    // over the row.
    row->addStretch(1);
    return w;
}

void buttonsPage(QWidget* page) {
    auto* c = column(page);
    c->addWidget(new PrimaryButton(
        "Start focus", [] {}, FocusIcons::play));
    auto* danger = new PrimaryButton("Delete preset", [] {});
    // Passes palette roles, not colours, so the sample is tied to no theme. The contrast tests
    // measure this pair as the destructive button label.
    danger->setColors(&Palette::error, &Palette::bg);
    c->addWidget(danger);
    // Gets no callback at all, unlike the buttons on the disabled page, which have one and are
    // switched off with setEnabled(false).
    c->addWidget(new PrimaryButton("Disabled until a name is given"));
    auto* google = new SecondaryButton("Continue with Google", [] {});
    google->setBrandLogo(BrandLogos::google);
    google->setExpand(true);
    c->addWidget(google);
    c->addWidget(hbox({new SecondaryButton(
                           "Share", [] {}, FocusIcons::share),
                       new QuietButton("Not now", [] {})}));
    // The page is 420 wide with margins of 20, so the column leaves 380 pixels, and the label is
    // meant to need a second line there. A wider page or a shorter text would lose that case.
    auto* quiet = new QuietButton(
        "A quiet button whose label is long enough to wrap onto a second line", [] {});
    quiet->setIcon(FocusIcons::info);
    quiet->setExpand(true);
    c->addWidget(quiet);
    c->addWidget(hbox({new StartButton(FocusIcons::play, "Start", [] {}),
                       new StartButton(
                           FocusIcons::pause, "Pause", [] {}, true),
                       new PlayButton("Start Deep work", [] {}),
                       new IconAction(FocusIcons::more, "More", [] {}),
                       new IconAction(FocusIcons::close, "Close")}));
}

// The controls disabled with setEnabled(false), each beside or under its enabled
// self where the two read differently.
void disabledPage(QWidget* page) {
    auto* c = column(page);
    // Hands the widget back so that the call can wrap a constructor inside a list. It returns a
    // plain QWidget, so setters of the concrete type, such as setColors, must be called before it.
    auto off = [](QWidget* w) {
        w->setEnabled(false);
        return w;
    };
    c->addWidget(new PrimaryButton("Email me a link", [] {}));
    c->addWidget(off(new PrimaryButton("Sending…", [] {})));
    auto* danger = new PrimaryButton("Delete preset", [] {});
    danger->setColors(&Palette::error, &Palette::bg);
    c->addWidget(off(danger));
    auto* google = new SecondaryButton("Continue with Google", [] {});
    google->setBrandLogo(BrandLogos::google);
    google->setExpand(true);
    c->addWidget(off(google));
    c->addWidget(hbox({new SecondaryButton(
                           "Join", [] {}, FocusIcons::people),
                       off(new SecondaryButton(
                           "Join", [] {}, FocusIcons::people))}));
    c->addWidget(hbox({new QuietButton("Not now", [] {}), off(new QuietButton("Not now", [] {}))}));
    c->addWidget(hbox({new StartButton(FocusIcons::play, "Start", [] {}),
                       off(new StartButton(FocusIcons::play, "Start", [] {})),
                       off(new StartButton(
                           FocusIcons::pause, "Pause", [] {}, true)),
                       off(new PlayButton("Start Deep work", [] {})),
                       off(new IconAction(FocusIcons::more, "More", [] {}))}));
    c->addWidget(hbox({new Pill("Under 13", false, [] {}), off(new Pill("13 to 17", false, [] {})),
                       off(new Pill("18 or over", true, [] {}))},
                      8));
    c->addWidget(off(new Segmented({"Day", "Week", "Month"}, 1, [](int) {})));
    // Disabling the group is enough: Qt disables the children of a disabled widget, so both rows
    // inside follow without a call of their own.
    c->addWidget(off(new ListGroup({
        new NavRow(FocusIcons::web, "Sync now", QString("Syncing…"), std::nullopt, [] {}),
        new ToggleRow("Keep screen on", QString("While a session runs"), true, [](bool) {}),
    })));
    // Shows the toggle both on and off, since its knob uses a different pair of colours in each
    // state.
    c->addWidget(
        hbox({off(new FocusStepper(
                  "25 min", [] {}, [] {}, "Focus")),
              off(new FocusToggle(true, [](bool) {})), off(new FocusToggle(false, [](bool) {}))}));
    c->addWidget(off(new SwatchRow(QString("sea"), [](const QString&) {})));
}

void rowsPage(QWidget* page) {
    auto* c = column(page);
    c->addWidget(new ScreenHeader("Presets", new IconAction(FocusIcons::add, "New preset", [] {})));
    // The long title shares 380 pixels with an action and the control for the last callback, so
    // the picture shows what the bar does when the text cannot fit.
    c->addWidget(new TopBar(QString("Preset settings with a title that is far too long"),
                            {new IconAction(FocusIcons::share, "Share", [] {})}, [] {}));
    c->addWidget(new SectionLabel("SOUND"));
    // The rows vary which optional parts they have: caption and value, value alone, caption alone,
    // and a control with an info button. A row added here should bring a combination not yet
    // shown.
    c->addWidget(new ListGroup({
        new NavRow(FocusIcons::bell, "Alerts", QString("Sound and vibration"), QString("Bell"),
                   [] {}),
        new NavRow(FocusIcons::ambient, "Ambient sound", std::nullopt,
                   QString("Rain on a tin roof with distant thunder"), [] {}),
        new ToggleRow("Keep screen on", QString("While a session runs"), true, [](bool) {}),
        new ToggleRow(
            "Spoken cues", std::nullopt, false, [](bool) {},
            new InfoButton("Spoken cues", "Announces each period.")),
        new PickRow("Night", QString("Dims after sunset"), true, [] {}),
    }));
    // The chip with tags in its text tells plain from rich text: drawn as rich text it would lose
    // the tags and turn bold. The badges show one digit and three, so a width that fits just one
    // of them stands out.
    auto* card = new FocusCard(
        {new KitLabel("This week", quill::theme::FocusType::title(), &Palette::ink),
         hbox({new Fact("Focus", "12 h 30"), new Fact("Sessions", "18"), new Fact("Streak", "6")},
              28),
         hbox({new TagChip("Deep work"), new TagChip("<b>plain</b>"), new CountBadge(7, "7 new"),
               new CountBadge(240, "240 new")},
              8)});
    c->addWidget(card);
    auto* forced = new ListGroup(
        {new NavRow(std::nullopt, "Forced border", std::nullopt, std::nullopt)}, true);
    c->addWidget(forced);
    c->addWidget(new Footer({new PrimaryButton("Save", [] {})}));
}

void choicePage(QWidget* page) {
    auto* c = column(page);
    c->addWidget(new PillGroup({"Focus", "Short break", "Long break", "Get ready", "Custom"}, 1,
                               [](int) {}));
    c->addWidget(hbox({new Pill(
                           "Small", false, [] {}, true),
                       new Pill(
                           "Chosen", true, [] {}, true)},
                      8));
    c->addWidget(new Segmented({"Day", "Week", "Month"}, 1, [](int) {}));
    // The selected option is given as a zero-based index: 0 is Bell in the first row and 2 is
    // Daylight in the second.
    c->addWidget(new ListGroup(
        {new ChoiceRow("Sound", {"Bell", "Bowl", "Off"}, 0, [](int) {}),
         new ChoiceRow("Theme", {"System", "Lamplight", "Daylight", "Sunlight"}, 2, [](int) {})}));
    c->addWidget(hbox({new FocusStepper(
                           "25 min", [] {}, [] {}, "Focus"),
                       new FocusToggle(true, [](bool) {}), new FocusToggle(false, [](bool) {}),
                       new FocusToggle(true)}));
    c->addWidget(new SwatchRow(QString("sea"), [](const QString&) {}));
    // The input is left empty so that its hint shows; the one below is filled and has several
    // lines.
    c->addWidget(
        new Field("Name", new FocusInput({.hint = QString("Deep work"), .maxLength = 80})));
    auto* filled = new FocusInput({.lines = 3, .maxLength = 200});
    filled->setText("Notes with <b>markup</b> shown as typed");
    c->addWidget(new Field("Notes", filled));
}

void statesPage(QWidget* page) {
    auto* c = column(page);
    c->addWidget(
        new AlertBanner("Could not reach the server. Your changes are kept on this device.",
                        FocusIcons::web, QString("Retry"), [] {}));
    c->addWidget(new AlertBanner("Offline", FocusIcons::web));
    // Names that are awkward to shorten: lower case, blanks alone, a letter beyond ASCII, and four
    // UTF-8 bytes that form one character. That last one takes two QChars, so cutting after the
    // first would split it. The final avatar has an image address as well as a name.
    c->addWidget(
        hbox({new HeroIcon(FocusIcons::timer), new ProfileAvatar(std::nullopt, "ada", 48),
              new ProfileAvatar(std::nullopt, "  ", 40), new ProfileAvatar(std::nullopt, "Zoë", 32),
              new ProfileAvatar(std::nullopt, "\xF0\x9F\x98\x80", 24),
              new ProfileAvatar(QString("http://insecure.example/a.png"), "Ben", 96)}));
    c->addWidget(
        hbox({new EmptyNote(FocusIcons::history, FocusIcons::close, QString("No sessions yet")),
              new EmptyNote(FocusIcons::timer)}));
    c->addWidget(new EmptyState(FocusIcons::calendar, FocusIcons::close, QString("Nothing planned"),
                                QString("Schedules you make show up here."),
                                {new PrimaryButton("Plan a session", [] {})}, false));
    // The smallest form, with an icon and none of the optional texts or actions, beside the full
    // one above.
    c->addWidget(
        new EmptyState(FocusIcons::calendar, std::nullopt, std::nullopt, std::nullopt, {}, false));
}

void brandPage(QWidget* page) {
    auto* c = column(page);
    c->addWidget(hbox({new BrandMark(96), new BrandMark(48), new BrandMark(24)}, 20));
    c->addWidget(new BrandLockup(56));
    c->addWidget(new BrandLockup(28));
    c->addWidget(new BrandLockup(14));
    c->addWidget(new Wordmark(40));
    c->addWidget(new HarrowdeneLogo(36));
}

void presetsPage(QWidget* page) {
    auto* c = column(page);
    QList<QWidget*> badges;
    const QStringList colors{"lamp", "clay", "rose", "plum", "dusk", "sea", "leaf", "stone"};
    // Colours repeat after eight: badge 7 is stone, badge 8 is lamp again. Taking the length from
    // the list keeps the index in range if colours are added or removed.
    for (int i = 0; i < presetIconNames().size(); ++i)
        badges << new PresetBadge(presetIconNames()[i], colors[i % colors.size()], 40);
    // The first six badges go here and the rest in the next row, so each ends up with a parent. At
    // size 40 and spacing 8, eight badges take 376 of the 380 pixels; a ninth in either row would
    // not fit.
    c->addWidget(hbox(badges.mid(0, 6), 8));
    c->addWidget(hbox(badges.mid(6), 8));
    auto* picker = new PresetIconPicker("moon", "dusk", [](const QString&) {});
    c->addWidget(picker);
}

void toastPage(QWidget* page) {
    auto* c = column(page);
    auto* area = new QWidget();
    // An empty QWidget asks for no height of its own, so the fixed one reserves room in the column
    // for the toast. Each host gets a separate area, which lets both toasts appear in one picture.
    area->setFixedHeight(200);
    c->addWidget(area);
    auto* host = new ToastHost(area);
    host->show({"Link copied. Anyone with it can open the preset.", FocusIcons::copy, false,
                QString("Undo"), [] {}});
    auto* area2 = new QWidget();
    area2->setFixedHeight(110);
    c->addWidget(area2);
    auto* host2 = new ToastHost(area2);
    // The counterpart of the toast above: the flag is set, and there is neither an action label
    // nor a callback.
    host2->show({"Could not save: the disk is full.", FocusIcons::web, true, std::nullopt, {}});
}

void sheetPage(QWidget* page) {
    auto* c = column(page);
    auto* behind = new ListGroup(
        {new NavRow(FocusIcons::timer, "Deep work", QString("4 × 25 min"), std::nullopt, [] {}),
         new NavRow(FocusIcons::moon, "Evening wind-down", std::nullopt, std::nullopt, [] {})});
    c->addWidget(behind);
    auto* spacer = new QWidget();
    // The image is as tall as the column asks for, so the spacer makes room for the sheet, which
    // is not added to the column here.
    spacer->setFixedHeight(360);
    c->addWidget(spacer);
    // Takes the page itself as its first argument. The picture holds the root and its descendants,
    // so the sheet shows up only if it is placed inside the page and not in a window of its own.
    confirmSheet(page, "Delete", "Keep it", "Delete this preset?", {},
                 QString("Its sessions stay in your history."));
}

void numeralsPage(QWidget* page) {
    auto* c = column(page);
    for (double weight : {300.0, 400.0, 500.0}) {
        auto* clock =
            new KitLabel("24:59", quill::theme::FocusType::numeralXl(weight), &Palette::ink);
        clock->setMaxLines(1);
        c->addWidget(clock);
    }
    auto* lg = new KitLabel("1:05:00", quill::theme::FocusType::numeralLg(420), &Palette::focusInk);
    lg->setMaxLines(1);
    c->addWidget(lg);
    c->addWidget(new KitLabel("Sora 28 / 500: 0123456789", quill::theme::FocusType::numeralMd(),
                              &Palette::inkSoft));
    // Includes an o with both a dot below and a grave accent. Unicode has no single code point for
    // it, so the font must stack the marks itself.
    c->addWidget(new KitLabel("Fira Sans: Ẹ kú àárọ̀ · Sannu · Ndeewo · How far",
                              quill::theme::FocusType::title(), &Palette::ink));
}

// Every text style of the type table, named with its size and weight, and one
// line at the three text weights side by side.
void typePage(QWidget* page) {
    namespace type = quill::theme::FocusType;
    auto* c = column(page);
    // Names are typed by hand next to the calls, so the two must be kept in step. The styles are
    // held by reference; brace initialisation keeps even a temporary alive as long as the array,
    // which covers the loop below.
    const struct {
        const char* name;
        const TextStyle& style;
    } styles[] = {{"titleLg", type::titleLg()},
                  {"title", type::title()},
                  {"body", type::body()},
                  {"bodyStrong", type::bodyStrong()},
                  {"label", type::label()},
                  {"labelStrong", type::labelStrong()},
                  {"caption", type::caption()},
                  {"kindLabel", type::kindLabel()},
                  {"micro", type::micro()},
                  {"stripLabel", type::stripLabel()},
                  {"stripSmall", type::stripSmall()}};
    for (const auto& s : styles) {
        // Each arg() fills the lowest marker still left, so the order of the calls matters. A
        // style called x with size 20, line height 26 and weight 500 reads "x 20/26 · 500 · Deep
        // work".
        auto* line = new KitLabel(QStringLiteral("%1 %2/%3 · %4 · Deep work")
                                      .arg(QString::fromLatin1(s.name))
                                      .arg(s.style.size)
                                      .arg(s.style.lineHeight)
                                      .arg(s.style.nominalWeight),
                                  s.style, &Palette::ink);
        line->setMaxLines(1);
        c->addWidget(line);
    }
    QList<QWidget*> weights;
    // Size and line height stay at 20 and 26, so the three samples differ in weight alone.
    for (int w : {400, 500, 600})
        weights << new KitLabel(QStringLiteral("Focus %1").arg(w), type::fira(w, 20, 26),
                                &Palette::ink);
    c->addWidget(hbox(weights, 16));
}

}  // namespace

// Each entry is a name, a width in pixels and a builder. The width includes the margins of 20 on
// both sides, so a page of 420 gives its widgets 380. Builders run only when a page is rendered.
std::vector<GalleryPage> galleryPages() {
    return {
        {"icons", 420, iconsPage},       {"strip", 520, stripPage}, {"buttons", 420, buttonsPage},
        {"disabled", 420, disabledPage}, {"rows", 420, rowsPage},   {"choice", 420, choicePage},
        {"states", 460, statesPage},     {"brand", 420, brandPage}, {"presets", 420, presetsPage},
        {"toasts", 460, toastPage},      {"sheet", 420, sheetPage}, {"numerals", 460, numeralsPage},
        {"type", 460, typePage},
    };
}

QImage renderGalleryPage(const GalleryPage& page, FocusTheme theme) {
    // Pictures show every control at rest, not in the middle of a transition.
    setReducedMotion(true);
    // Turns reduced motion off again on every way out, including an exception. It is declared
    // before the root and so destroyed after it: the widgets are torn down while the setting is
    // still on.
    struct Restore {
        ~Restore() { setReducedMotion(false); }
    } restore;
    Page root;
    // Comes before the builder runs, because the icons page reads a theme colour while it is being
    // built.
    FocusContext::setScope(&root, theme);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    page.build(&root);
    root.setFixedWidth(page.width);
    // Wrapping labels make the height depend on the width, so the layout is asked for its height
    // at exactly this width, margins included. If nothing in it depends on the width, the ordinary
    // size hint serves. This has to follow build(), since an empty layout would give just the
    // margins.
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(page.width)
                                                   : layout->sizeHint().height();
    root.resize(page.width, height);
    root.show();  // off screen: lays the children out and places the surfaces' shadows
    // Lets Qt deliver the events that showing and resizing have queued, so that the picture is
    // taken of the settled layout.
    QCoreApplication::processEvents();
    root.ensurePolished();
    // The image is a value of its own and outlives the root, which is destroyed on return. Its
    // size is in device pixels: at a ratio of 2, a page 420 wide gives an image 840 wide.
    return root.grab().toImage();
}
