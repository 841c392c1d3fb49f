/*
 * Carries a new user from the intro pages through the choice of a first rhythm and the
 * notification step to the focus page, a running session or another page. The intro leads to
 * "/welcome", whose two buttons both go to the permissions step with either a preset id as `start`
 * or a path as `next` in the query; finishSetup then acts on these. The screens keep their state
 * in plain members and rebuild their whole content from it when the texts change. Work that waits
 * runs in coroutines, which hold the screen by QPointer and check it after the wait before
 * navigating. The provider container is held by reference or raw pointer and has to outlive them.
 */
#include "features/onboarding/first_run.h"

#include "engine/expand.h"
#include "engine/templates.h"
#include "features/common/foreground.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/onboarding/setup_marks.h"
#include "features/run/run_screen.h"
#include "l10n/texts_entry.h"
#include "platform/await_value.h"
#include "platform/location.h"
#include "platform/router.h"
#include "run/alarms.h"
#include "run/run_controller.h"
#include "state/app_state.h"
#include "state/core_providers.h"
#include "state/preset_actions.h"
#include "state/settings_notifier.h"
#include "state/stored_preset.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/brand.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/motion.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/strip_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace quill::features::onboarding {

namespace {

// Puts a host widget inside the owner and returns the host's layout, with the host itself in the
// out parameter. A screen clears and refills only the host, so its own layout stays in place
// across rebuilds.
QVBoxLayout* makeHost(QWidget* owner, QWidget** host) {
    auto* layout = ui::columnLayout(owner, ui::kStyleSpacing);
    *host = new QWidget(owner);
    layout->addWidget(*host);
    auto* hostLayout = ui::columnLayout(*host);
    return hostLayout;
}

// The template's document at its defaults and its expansion (none when it does not
// expand, which a built-in template always does).
struct BuiltTemplate {
    Json document;
    // Empty when the expansion threw. Users of the timeline have to test it and leave out the
    // strip or put an empty widget in its place.
    std::optional<engine::Timeline> timeline;
};
// Only the expansion is guarded: if it throws, the document is still returned and the timeline
// stays empty. An exception from buildTemplate itself passes through to the caller.
BuiltTemplate buildStarter(const std::string& id) {
    BuiltTemplate built{engine::buildTemplate(id), std::nullopt};
    try {
        built.timeline = engine::expand(built.document);
    } catch (const std::exception&) {
    }
    return built;
}

// The strip is made without a parent, so the caller has to put it in a layout, which then gives it
// an owner.
ui::RhythmStrip* stripOf(const engine::Timeline& timeline, ui::StripSize size) {
    auto* strip = new ui::RhythmStrip();
    strip->setModel(std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(timeline)));
    strip->setOptions({.size = size});
    return strip;
}

// The page dots of the intro: the current one wide and strong, the others small.
class PageDots : public QWidget {
public:
    explicit PageDots(int count, QWidget* parent = nullptr) : QWidget(parent), m_count(count) {
        setFixedHeight(8);
        setAccessibleName(QString());
        m_anim = new QVariantAnimation(this);
        m_anim->setDuration(200);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Asking for the current page again does nothing, so refresh can call this freely without
    // restarting the animation.
    void setCurrent(int index) {
        if (index == m_to) return;
        m_from = m_to;
        m_to = index;
        m_anim->stop();
        // With the animation stopped, paintEvent takes its progress as 1 and draws the new dot at
        // full width at once. This is why stop() comes before this test.
        if (ui::reducedMotion()) {
            update();
            return;
        }
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->start();
    }
    // Equals the total that paintEvent works out, half a gap at both ends included. For 3 dots: 20
    // + 16 + 24 = 60, and when painting 28 + 16 + 16 = 60.
    QSize sizeHint() const override { return {20 + (m_count - 1) * 8 + m_count * 8, 8}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& c = theme::FocusContext::c(this);
        // Outside an animation the progress counts as finished, which also gives the right picture
        // before the first turn.
        const double t = m_anim->state() == QAbstractAnimation::Running
                             ? m_anim->currentValue().toDouble()
                             : 1.0;
        std::vector<double> widths(m_count, 8.0);
        for (int i = 0; i < m_count; ++i) {
            // The share of the old dot falls as that of the new one grows, so the row keeps its
            // total width while it moves. At t = 0.25 the new dot is 11 wide and the old one 17,
            // together 28, the same as 20 + 8 at rest. The second test keeps a dot that is both
            // old and new, as at the start, from being counted twice.
            double on = (i == m_to ? t : 0.0) + (i == m_from && m_from != m_to ? 1.0 - t : 0.0);
            widths[i] = 8 + 12 * on;
        }
        double total = 0;
        for (double w : widths) total += w + 8;
        // The total counts one gap of 8 for each dot, so half a gap is left before the first one
        // to centre the row.
        double x = (width() - total) / 2 + 4;
        for (int i = 0; i < m_count; ++i) {
            // Turns the width back into the share from 0 to 1, so the colour blends from faint to
            // strong in step with the growth.
            double on = (widths[i] - 8) / 12;
            QColor colour = c.inkFaint;
            QColor strong = c.ink;
            QColor mixed =
                QColor::fromRgbF(colour.redF() + (strong.redF() - colour.redF()) * on,
                                 colour.greenF() + (strong.greenF() - colour.greenF()) * on,
                                 colour.blueF() + (strong.blueF() - colour.blueF()) * on);
            p.setPen(Qt::NoPen);
            p.setBrush(mixed);
            p.drawRoundedRect(QRectF(x, 0, widths[i], 8), 4, 4);
            x += widths[i] + 8;
        }
    }

private:
    int m_count;
    // Both indices start at 0, so the first dot is drawn wide before any call of setCurrent.
    int m_from = 0;
    int m_to = 0;
    QVariantAnimation* m_anim;
};

// The document without its period ids, which saving adds.
Json withoutIds(Json value) {
    if (value.is_object()) {
        // Removes the key at this level before going down into the children; the recursion does
        // the same for objects nested at any depth, also inside arrays. The value is taken by
        // copy, so the caller's document keeps its ids.
        value.erase("id");
        for (auto& [key, child] : value.items()) child = withoutIds(std::move(child));
    } else if (value.is_array()) {
        for (auto& child : value) child = withoutIds(std::move(child));
    }
    return value;
}

// The stored preset that a starter already became (same name, same document but for
// its ids), so that starting it again does not save it twice.
std::optional<std::string> savedStarter(const state::StoredPresets& presets, const Json& document,
                                        const std::string& name) {
    // Without a loaded list no match can be found, and WelcomeScreen::start then saves the starter
    // as a new preset.
    if (!presets) return std::nullopt;
    Json wanted = withoutIds(document);
    // The name may be the template id used as a fallback when the document has none, so it is
    // written into the copy before the comparison.
    wanted["name"] = name;
    for (const state::StoredPreset& preset : *presets) {
        // The whole document has to be equal, not just the name: a starter whose periods were
        // edited after saving no longer matches, and starting it again saves a fresh preset. With
        // several matches the first one is used.
        if (preset.name() == name && withoutIds(preset.definition()) == wanted) return preset.id();
    }
    return std::nullopt;
}

// Accepts a path with exactly one leading slash that also parses as a location. "/techniques" can
// pass, while "techniques" and "//techniques" are refused before parsing, since two slashes
// introduce a host in a URL.
bool isInProgramLocation(const QString& text) {
    if (!text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("//"))) return false;
    return platform::Location::parse(text).has_value();
}

// Changes one field on a copy of the settings that update hands in, so the other settings keep the
// values they have at that moment.
QCoro::Task<> setOnboarded(platform::ProviderContainer* container) {
    co_await container->read(state::settingsProvider.notifier())
        .update([](const state::AppSettings& s) {
            state::AppSettings next = s;
            next.onboarded = true;
            return next;
        });
}

}  // namespace

SetupNavigation routerSetupNavigation(platform::Router& router, QWidget* screen) {
    SetupNavigation out;
    out.nav = common::routerNavigation(router, std::make_shared<QPointer<QWidget>>(screen));
    // Reports false when there is no page to go back to, which finishSetup takes as the sign to go
    // to "/focus" instead. The router is captured by reference and has to outlive the returned
    // object.
    out.pop = [&router] { return router.canPop() && router.pop(); };
    return out;
}

// The order here is the order of the rows on the welcome screen. The ids are passed to
// engine::buildTemplate and compared with WelcomeScreen::m_chosen; if the chosen id were not in
// this list, no row would be marked and the start button would get an empty name and total.
std::vector<StarterTemplate> firstTemplates(const l10n::AppLocalizations& texts) {
    return {{"pomodoro", texts.onboardingPomodoroCaption()},
            {"ultradian", texts.onboardingUltradianCaption()},
            {"20-20-20", texts.onboardingEyeBreaksCaption()},
            {"animedoro", texts.onboardingAnimedoroCaption()}};
}

// Decides where setup ends. A `start` preset that still exists wins over `next`; if it is empty,
// missing or deleted, `next` is tried, and without a usable `next` the screen is popped. The
// arguments are taken by value because the coroutine may be suspended after the caller has
// returned.
QCoro::Task<> finishSetup(QPointer<QWidget> screen, platform::ProviderContainer* container,
                          SetupNavigation navigation, std::optional<QString> next,
                          std::optional<QString> start) {
    if (start && !start->isEmpty()) {
        auto db = container->read(state::databaseProvider);
        const std::optional<data::PresetRow> row = co_await db->preset(start->toStdString());
        // A preset deleted since counts as missing: there is nothing to start.
        if (row && !row->deletedAt) {
            const state::StoredPreset preset = state::StoredPreset::fromRow(*row);
            std::optional<std::string> id = preset.id();
            // The run starts even if the screen was closed during the database read; the check
            // after it only holds back the navigation.
            co_await container->read(quill::run::runProvider.notifier())
                .start(preset.name(), preset.definitionPtr(), id);
            if (!screen) co_return;
            // Focus is set first and the run pushed over it, so that leaving the run has the focus
            // page to return to.
            navigation.nav.goTo(QStringLiteral("/focus"));
            navigation.nav.pushTo(QStringLiteral("/run"));
            co_return;
        }
    }
    if (!screen) co_return;
    // A location that is refused is handled like one that was not given, so setup still ends on a
    // page.
    if (next && !isInProgramLocation(*next)) next.reset();
    if (!next) {
        // Popping returns to the page that opened setup. Focus is used when no pop function was
        // given or when it reports that it could not go back.
        if (!(navigation.pop && navigation.pop())) navigation.nav.goTo(QStringLiteral("/focus"));
        co_return;
    }
    navigation.nav.goTo(QStringLiteral("/focus"));
    // A `next` of "/focus" is already on show after the line above; pushing it would stack the
    // same page twice.
    if (*next != QLatin1String("/focus")) navigation.nav.pushTo(*next);
}

// Entry for callers that are not coroutines. The raw screen pointer becomes a QPointer, so
// finishSetup can notice the screen's deletion; with a null screen a `start` preset is still run,
// but no navigation takes place.
void launchFinishSetup(QWidget* screen, platform::ProviderContainer& container,
                       SetupNavigation navigation, std::optional<QString> next,
                       std::optional<QString> start) {
    common::launch(screen, finishSetup(QPointer<QWidget>(screen), &container, std::move(navigation),
                                       std::move(next), std::move(start)));
}

// ---------------------------------------------------------------------------
// Intro

// The intro's pages side by side, one page wide on show: turning the page slides
// the row with an ease-out curve (at once when motion is reduced).
class PageStrip final : public QWidget {
public:
    PageStrip() {
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(300);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        // Each animation step only moves the offset and lays the pages out again; the slide has no
        // other effect on them.
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_offset = v.toDouble();
            place();
        });
    }
    void addPage(QWidget* page) {
        // Setting a parent hides a widget in Qt; place() then shows the page again if it is in
        // view.
        page->setParent(this);
        m_pages.push_back(page);
        place();
    }
    void turnTo(int index) {
        // The same page is ignored only at rest. While a slide is running, the call goes on and
        // starts the slide anew from where the row now stands.
        if (index == m_current && m_slide->state() == QAbstractAnimation::Stopped) return;
        m_current = index;
        m_slide->stop();
        // A strip that is not on show jumps straight to its page, so content rebuilt on a later
        // page does not slide in from the first.
        if (ui::reducedMotion() || !isVisible()) {
            m_offset = index;
            place();
            return;
        }
        // Starts from the present offset and not from the old page number, so a turn made in the
        // middle of a slide goes on without a jump.
        m_slide->setStartValue(m_offset);
        m_slide->setEndValue(static_cast<double>(index));
        m_slide->start();
    }
    QList<QRect> geometries() const {
        QList<QRect> out;
        for (QWidget* page : m_pages) out << page->geometry();
        return out;
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        for (size_t i = 0; i < m_pages.size(); ++i) {
            // With a width of 400 and an offset of 0.25, page 0 lies at -100, page 1 at 300 and
            // page 2 at 700. The first two are less than one page away from the offset and are
            // shown; the third is 1.75 away and is hidden.
            const double x = (static_cast<double>(i) - m_offset) * width();
            m_pages[i]->setGeometry(static_cast<int>(std::lround(x)), 0, width(), height());
            // Pages out of view are hidden, so that focus and screen readers skip them.
            m_pages[i]->setVisible(std::abs(static_cast<double>(i) - m_offset) < 1.0);
        }
    }

    std::vector<QWidget*> m_pages;
    QVariantAnimation* m_slide;
    // The position of the row in pages, not pixels, with fractions during a slide. Resizing can
    // therefore lay the pages out again without changing it.
    double m_offset = 0;
    // The page being turned to; the offset reaches it only when the slide ends.
    int m_current = 0;
};

IntroScreen::IntroScreen(platform::ProviderContainer& container, common::Navigation navigation,
                         QWidget* parent)
    : QWidget(parent), m_nav(std::move(navigation)) {
    makeHost(this, &m_host);
    // Lets the screen take the keyboard focus, which it needs for the arrow keys in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        // The same texts object means the same wording, so the widgets are kept. A different one
        // replaces them all.
        if (texts == m_texts) return;
        m_texts = texts;
        build(*texts);
    });
}

IntroScreen::~IntroScreen() = default;

// Replaces the whole content for the given texts. The page number is not reset, so after a change
// of language the refresh at the end brings the new widgets to the page the user was on.
void IntroScreen::build(const l10n::AppLocalizations& texts) {
    common::clearLayout(m_host->layout());
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(16);

    auto* top = new QHBoxLayout();
    top->addWidget(new ui::BrandLockup(28));
    top->addStretch(1);
    m_skip = new ui::QuietButton(texts.iosFocusSkip(),
                                 [this] { m_nav.goTo(QStringLiteral("/welcome")); });
    // The last page has no Skip; its room stays, so the page does not move up.
    QSizePolicy keep = m_skip->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_skip->setSizePolicy(keep);
    top->addWidget(m_skip);
    layout->addLayout(top);

    m_pages = new PageStrip();
    struct PageText {
        QString title;
        QString body;
    };
    const PageText pageTexts[kPages] = {{texts.introScoreTitle(), texts.introScoreBody()},
                                        {texts.introPlanTitle(), texts.introPlanBody()},
                                        {texts.introTogetherTitle(), texts.introTogetherBody()}};
    for (int i = 0; i < kPages; ++i) {
        QWidget* picture = nullptr;
        if (i == 0) {
            const BuiltTemplate pomodoro = buildStarter("pomodoro");
            // If the template has no timeline, an empty widget stands in, so the band and the text
            // below it keep their places.
            picture =
                pomodoro.timeline ? stripOf(*pomodoro.timeline, ui::StripSize::run) : new QWidget();
        } else {
            picture =
                new ui::FocusIcon(i == 1 ? ui::FocusIcons::calendar : ui::FocusIcons::people, 64);
            picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
        auto* band = new QWidget();
        // The strip and the icons differ in height; a fixed band makes the title start at the same
        // height on each page.
        band->setFixedHeight(72);
        auto* bandLayout = ui::rowLayout(band, ui::kStyleSpacing);
        bandLayout->addWidget(picture, i == 0 ? 1 : 0, Qt::AlignLeft | Qt::AlignVCenter);
        if (i != 0) bandLayout->addStretch(1);
        auto* title =
            new ui::KitLabel(pageTexts[i].title, theme::FocusType::titleLg(), &theme::Palette::ink);
        title->setAccessibleDescription(QStringLiteral("heading"));
        auto* body =
            new ui::KitLabel(pageTexts[i].body, theme::FocusType::body(), &theme::Palette::inkSoft);
        auto* page = new QWidget();
        auto* pageLayout = ui::columnLayout(page, ui::kStyleSpacing);
        pageLayout->addWidget(common::pageColumn({band, title, body}, 16));
        pageLayout->addStretch(1);
        page->setAccessibleName(texts.introPage(i + 1, kPages));
        m_pages->addPage(page);
    }
    layout->addWidget(m_pages, 1);

    auto* dots = new PageDots(kPages);
    m_dots = dots;
    layout->addWidget(dots, 0, Qt::AlignHCenter);

    // Made without a label, which refresh sets. The handler looks at m_page when pressed, so one
    // button serves both to turn the page and to leave the intro.
    m_main = new ui::PrimaryButton(QString(), [this] {
        if (m_page >= kPages - 1)
            m_nav.goTo(QStringLiteral("/welcome"));
        else
            setPage(m_page + 1);
    });
    layout->addWidget(m_main);
    m_host->layout()->addWidget(column);
    // Has to come last, because refresh uses the strip, the dots and both buttons created above.
    refresh();
}

void IntroScreen::setPage(int index) {
    // Turning past either end stays on that page, so the key and drag handlers need no checks of
    // their own.
    index = std::clamp(index, 0, kPages - 1);
    m_page = index;
    refresh();
}

void IntroScreen::refresh() {
    // A key press may come before the first build. The page number is then kept and shown once
    // build calls this again.
    if (!m_texts || !m_pages) return;
    m_pages->turnTo(m_page);
    // PageDots is local to this source file, so the member has a more general type. The cast holds
    // because build stores nothing but a PageDots there.
    static_cast<PageDots*>(m_dots)->setCurrent(m_page);
    const bool last = m_page == kPages - 1;
    m_skip->setVisible(!last);
    m_main->setLabel(last ? m_texts->introStart() : m_texts->introNext());
}

QList<QRect> IntroScreen::pageGeometries() const {
    return m_pages ? m_pages->geometries() : QList<QRect>{};
}

void IntroScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Right) {
        setPage(m_page + 1);
    } else if (event->key() == Qt::Key_Left) {
        setPage(m_page - 1);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void IntroScreen::mousePressEvent(QMouseEvent* event) {
    // The start of a possible drag, kept until the release, which clears it. A release without a
    // recorded press turns no page.
    m_pressX = event->position().x();
    QWidget::mousePressEvent(event);
}

void IntroScreen::mouseReleaseEvent(QMouseEvent* event) {
    // A horizontal drag of 48 px or more turns the page, as a swipe does.
    if (m_pressX) {
        const double dx = event->position().x() - *m_pressX;
        // A drag to the left goes forward: pressed at x = 300 and released at 240 gives -60 and
        // the next page. Only the distance between the two ends counts, not the path or the time.
        if (dx <= -48) setPage(m_page + 1);
        if (dx >= 48) setPage(m_page - 1);
    }
    m_pressX.reset();
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// Welcome

WelcomeScreen::WelcomeScreen(platform::ProviderContainer& container, common::Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_nav(std::move(navigation)) {
    makeHost(this, &m_host);
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        if (texts == m_texts) return;
        m_texts = texts;
        build(*texts);
    });
}

WelcomeScreen::~WelcomeScreen() = default;

// Builds every row and the start button's label from m_chosen, so a new choice needs only another
// build. The chosen row also supplies the name and total shown on the button.
void WelcomeScreen::build(const l10n::AppLocalizations& texts) {
    common::clearLayout(m_host->layout());
    QList<QWidget*> rowWidgets;
    QString chosenName;
    QString chosenTotal;
    for (const StarterTemplate& starter : firstTemplates(texts)) {
        const BuiltTemplate built = buildStarter(starter.id);
        // The template's id serves as the name when the document has none; start() uses the same
        // fallback, so the label and the saved name agree.
        const QString name = QString::fromStdString(built.document.value("name", starter.id));
        const QString total = common::totalLabel(texts, built.timeline);
        const bool chosen = starter.id == m_chosen;
        if (chosen) {
            chosenName = name;
            chosenTotal = total;
        }
        auto* textCol = new QWidget();
        auto* textLayout = ui::columnLayout(textCol, 6);
        textLayout->addWidget(new ui::TextCol(name, starter.caption));
        if (built.timeline) textLayout->addWidget(stripOf(*built.timeline, ui::StripSize::micro));
        auto* totalText =
            new ui::KitLabel(total, theme::FocusType::label(), &theme::Palette::inkSoft);
        QWidget* mark = nullptr;
        if (chosen) {
            auto* check = new ui::FocusIcon(ui::FocusIcons::checkCircle, 22);
            check->setColorRole(ui::kCheckMarkRole);
            mark = check;
        } else {
            mark = new EmptyRing(22);
        }
        // Copied for the handler, which runs long after the loop variable is gone.
        const std::string id = starter.id;
        auto* row = new ui::ListRow(
            {textCol, totalText, mark}, [this, id] { choose(id); }, std::nullopt,
            name + QStringLiteral(", ") + starter.caption);
        // The text column takes the spare width, which pushes the total and the mark to the end of
        // the row.
        row->row()->setStretch(0, 1);
        row->setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
        rowWidgets.push_back(row);
    }

    // The catalogue's line break becomes a line separator, which the label keeps.
    QString heading = texts.onboardingTitle();
    heading.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    auto* title = new ui::KitLabel(heading, theme::FocusType::titleLg(), &theme::Palette::ink);
    title->setAccessibleDescription(QStringLiteral("heading"));
    auto* offline = new ui::KitLabel(texts.onboardingOffline(), theme::FocusType::body(),
                                     &theme::Palette::inkSoft);
    auto* lockup = new QWidget();
    auto* lockupRow = ui::rowLayout(lockup, ui::kStyleSpacing);
    lockupRow->addWidget(new ui::BrandLockup(32));
    lockupRow->addStretch(1);

    m_start = new ui::PrimaryButton(
        texts.onboardingStart(chosenName, chosenTotal), [this] { common::launch(this, start()); },
        ui::FocusIcons::play);
    m_buildOwn = new ui::QuietButton(texts.templatesBuildOwn(),
                                     [this] { common::launch(this, buildOwn()); });
    m_buildOwn->setExpand(true);
    auto* frame = new common::ScreenWithFooter(
        nullptr, {common::pageColumn({lockup, title, offline, new ui::ListGroup(rowWidgets)}, 16)},
        new ui::Footer({m_start, m_buildOwn}));
    m_host->layout()->addWidget(frame);
}

// The id refers to the copy inside the tapped row's handler, so it is stored in m_chosen before
// build replaces the rows and is not used afterwards.
void WelcomeScreen::choose(const std::string& id) {
    if (id == m_chosen || !m_texts) return;
    m_chosen = id;
    build(*m_texts);
}

// Finds or saves the chosen starter and passes its id on to the permissions step. The run itself
// starts only in finishSetup, after that step, and the onboarded flag is also left to the
// permissions screen.
QCoro::Task<> WelcomeScreen::start() {
    if (m_busy) co_return;
    // Set before the first wait, so a second tap on either button of this screen ends at once
    // instead of saving the preset twice.
    m_busy = true;
    QPointer<WelcomeScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    // Frees the buttons again on every way out of the coroutine, an exception included, and leaves
    // the flag alone if the screen has been deleted meanwhile.
    struct Clear {
        QPointer<WelcomeScreen> s;
        ~Clear() {
            if (s) s->m_busy = false;
        }
    } clear{self};
    // Built before the first wait, so a different row chosen while the presets load does not
    // change what this call saves.
    Json document = engine::buildTemplate(m_chosen);
    const std::string name = document.value("name", m_chosen);
    const state::StoredPresets presets =
        co_await platform::awaitValue(*container, state::presetsProvider);
    std::optional<std::string> id = savedStarter(presets, document, name);
    if (!id)
        id = co_await container->read(state::presetActionsProvider).save(std::move(document), name);
    // The preset stays saved if the screen has gone; only the move to the next page is dropped.
    if (!self) co_return;
    m_nav.goTo(platform::Location::of({QStringLiteral("setup"), QStringLiteral("permissions")},
                                      {{QStringLiteral("start"), QString::fromStdString(*id)}})
                   .toString());
}

// Unlike start(), this marks the user as onboarded already here, before the permissions step. That
// step later sets the flag again, which changes nothing, and finishSetup opens "/techniques" over
// the focus page.
QCoro::Task<> WelcomeScreen::buildOwn() {
    if (m_busy) co_return;
    m_busy = true;
    QPointer<WelcomeScreen> self(this);
    struct Clear {
        QPointer<WelcomeScreen> s;
        ~Clear() {
            if (s) s->m_busy = false;
        }
    } clear{self};
    co_await setOnboarded(&m_container);
    if (!self) co_return;
    m_nav.goTo(platform::Location::of({QStringLiteral("setup"), QStringLiteral("permissions")},
                                      {{QStringLiteral("next"), QStringLiteral("/techniques")}})
                   .toString());
}

// ---------------------------------------------------------------------------
// Step row

StepRow::StepRow(int number, const QString& title, const QString& caption, bool done,
                 std::function<void()> action, std::optional<QString> actionLabel,
                 const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent) {
    auto* layout = ui::columnLayout(this, ui::kStyleSpacing);
    auto* text = new ui::TextCol(title, caption);
    QWidget* end = nullptr;
    // A finished step shows a check mark with a spoken label instead of a button; the action and
    // its label are then not used.
    if (done) {
        end = new ui::FocusIcon(ui::FocusIcons::checkCircle, 24, std::nullopt, texts.commonDone());
        static_cast<ui::FocusIcon*>(end)->setColorRole(&theme::Palette::leaf);
    } else {
        end = new ui::SecondaryButton(actionLabel.value_or(texts.setupAllow()), std::move(action));
    }
    auto* row = new ui::ListRow({new NumberRing(number), text, end});
    // Index 1 is the text, between the number and the mark or button, and takes the spare width.
    row->row()->setStretch(1, 1);
    layout->addWidget(row);
}

// ---------------------------------------------------------------------------
// Permissions

PermissionsScreen::PermissionsScreen(platform::ProviderContainer& container,
                                     SetupNavigation navigation, std::optional<QString> start,
                                     std::optional<QString> next, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_nav(std::move(navigation)),
      m_start(std::move(start)),
      m_next(std::move(next)) {
    makeHost(this, &m_host);
    // The user may come back from the system's settings: read the report again.
    common::onForeground(this, [this] { common::guarded(this, [this] { readHealth(); }); });
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        if (texts == m_texts) return;
        m_texts = texts;
        build(*texts);
    });
    // A first reading without waiting for a return to the foreground, so the step can show as done
    // from the start.
    readHealth();
}

PermissionsScreen::~PermissionsScreen() = default;

void PermissionsScreen::readHealth() {
    // The report only tells that the service answers; on this platform it always
    // does, at once, with every flag set.
    std::shared_ptr<quill::run::Alarms> alarms = m_container.read(quill::run::alarmsProvider);
    if (alarms) (void)alarms->health();
    const bool known = alarms != nullptr;
    // Most returns to the foreground change nothing, and the page is then left as it is rather
    // than built anew.
    if (known == m_healthKnown) return;
    // Stored before the rebuild, which reads it for the step row. If the texts have not come yet,
    // the first build picks it up.
    m_healthKnown = known;
    if (m_texts) build(*m_texts);
}

void PermissionsScreen::build(const l10n::AppLocalizations& texts) {
    common::clearLayout(m_host->layout());
    QWidget* tileBand = iconTileBand(ui::FocusIcons::bell, 16);
    auto* title = new ui::KitLabel(texts.permissionsTitle(), theme::FocusType::titleLg(),
                                   &theme::Palette::ink);
    title->setAccessibleDescription(QStringLiteral("heading"));
    auto* intro = new ui::KitLabel(texts.permissionsIntro(), theme::FocusType::body(),
                                   &theme::Palette::inkSoft);
    m_step = new StepRow(
        1, texts.permissionsNotifications(), texts.permissionsNotificationsCaption(), m_healthKnown,
        [this] { readHealth(); }, std::nullopt, texts);
    m_continue = new ui::PrimaryButton(texts.commonContinue(),
                                       [this] { common::launch(this, continueSetup()); });
    // Does the same as Continue: the answer to this step does not hold up setup or alter where it
    // leads.
    m_notNow = new ui::QuietButton(texts.commonNotNow(),
                                   [this] { common::launch(this, continueSetup()); });
    m_notNow->setExpand(true);
    auto* frame = new common::ScreenWithFooter(
        nullptr, {common::pageColumn({tileBand, title, intro, new ui::ListGroup({m_step})}, 16)},
        new ui::Footer({m_continue, m_notNow}));
    m_host->layout()->addWidget(frame);
}

// Marks the user as onboarded first, then hands over to finishSetup. The busy flag is held until
// that ends, so pressing both buttons starts only one run.
QCoro::Task<> PermissionsScreen::continueSetup() {
    if (m_busy) co_return;
    m_busy = true;
    QPointer<PermissionsScreen> self(this);
    struct Clear {
        QPointer<PermissionsScreen> s;
        ~Clear() {
            if (s) s->m_busy = false;
        }
    } clear{self};
    platform::ProviderContainer* container = &m_container;
    co_await setOnboarded(container);
    if (!self) co_return;
    // Copies are handed over rather than the members, because the screen may be deleted while
    // finishSetup waits for the database.
    SetupNavigation nav = m_nav;
    QPointer<QWidget> screen(this);
    std::optional<QString> next = m_next;
    std::optional<QString> start = m_start;
    co_await finishSetup(std::move(screen), container, std::move(nav), std::move(next),
                         std::move(start));
}

// ---------------------------------------------------------------------------
// Routes

QWidget* introScreen(const platform::ScreenContext& ctx) {
    return new IntroScreen(ctx.container, common::routerNavigation(ctx.router, nullptr));
}

QWidget* welcomeScreen(const platform::ScreenContext& ctx) {
    return new WelcomeScreen(ctx.container, common::routerNavigation(ctx.router, nullptr));
}

// Reads `start` and `next` from the query as the welcome screen wrote them; they are checked only
// in finishSetup, when the user goes on.
QWidget* permissionsScreen(const platform::ScreenContext& ctx) {
    return new PermissionsScreen(ctx.container, routerSetupNavigation(ctx.router, nullptr),
                                 ctx.match.query(QStringLiteral("start")),
                                 ctx.match.query(QStringLiteral("next")));
}

}  // namespace quill::features::onboarding
