/*
 * Builds the four-step guide page, with small pictures of the phone's screens made from ordinary
 * widgets, and ends it through launchFinishSetup(). The helpers stack up: line() makes a row, the
 * picture functions arrange rows or labels, and stepCard() joins a number, texts, a picture and an
 * optional button. The constructor's consumer callback assembles the page and runs again when the
 * texts change, so the widgets are disposable while the navigation, `start` and `next` last as
 * long as the screen. Those last two also decide whether the page looks like a part of the set-up
 * flow or like a page opened on its own.
 */
#include "features/onboarding/focus_guide.h"

#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/onboarding/setup_marks.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/brand.h"
#include "ui/buttons.h"
#include "ui/focus_icons.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::onboarding {

namespace {

// A tinted panel: the caption, then the children 10 apart. Hidden from screen
// readers: the step's text says the same.
class Well : public QWidget {
public:
    // Adding a child to the layout makes this panel its parent, so the panel deletes it. Pass
    // freshly made widgets, not ones already placed elsewhere.
    Well(const QString& caption, const QList<QWidget*>& children) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(10);
        layout->addWidget(
            new ui::KitLabel(caption, theme::FocusType::caption(), &theme::Palette::inkSoft));
        for (QWidget* child : children) layout->addWidget(child);
        ui::hideFromAccessibility(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the painter would stroke an outline in its default pen around the fill.
        p.setPen(Qt::NoPen);
        p.setBrush(theme::FocusContext::c(this).sunken);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

// One picture row: a leading mark, then the text. `glyph` wins over `icon`; with neither, an empty
// widget takes the place of the mark. The lead is 24 wide in each case, so a 20-wide icon and an
// empty lead leave the texts of stacked rows starting at the same x.
QWidget* line(std::optional<ui::FocusIcons> icon, const QString& text, bool strong,
              QWidget* glyph = nullptr) {
    auto* row = new QWidget();
    auto* layout = ui::rowLayout(row, 10);
    QWidget* lead = glyph;
    if (!lead) lead = icon ? static_cast<QWidget*>(new ui::FocusIcon(*icon, 20)) : new QWidget();
    lead->setFixedWidth(24);
    layout->addWidget(lead);
    layout->addWidget(
        new ui::KitLabel(text, strong ? theme::FocusType::bodyStrong() : theme::FocusType::body(),
                         &theme::Palette::ink),
        1);
    // The row has no parent yet; the caller has to place it in a layout, as Well does.
    return row;
}

// Mimics the tab bar with the middle tab selected: it alone gets the strong label style and the
// focus ink. The stretch pushes the add icon to the right edge.
QWidget* tabsPicture(const l10n::AppLocalizations& t) {
    auto* tabs = new QWidget();
    auto* row = ui::rowLayout(tabs, 12);
    row->addWidget(new ui::KitLabel(t.iosFocusTabShortcuts(), theme::FocusType::label(),
                                    &theme::Palette::inkSoft));
    row->addWidget(new ui::KitLabel(t.iosFocusTabAutomation(), theme::FocusType::labelStrong(),
                                    &theme::Palette::focusInk));
    row->addWidget(new ui::KitLabel(t.iosFocusTabGallery(), theme::FocusType::label(),
                                    &theme::Palette::inkSoft));
    row->addStretch(1);
    row->addWidget(new ui::FocusIcon(ui::FocusIcons::add, 22));
    return new Well(t.iosFocusInShortcuts(), {tabs});
}

QWidget* automationPicture(const l10n::AppLocalizations& t) {
    // The first row passes no icon because its lead is the brand mark; the two check rows use the
    // icon path of line().
    return new Well(t.iosFocusWhen(),
                    {line(std::nullopt, QStringLiteral("Quillmere"), true, new ui::BrandMark(20)),
                     line(ui::FocusIcons::check, t.iosFocusIsOpened(), false),
                     line(ui::FocusIcons::check, t.iosFocusRunImmediately(), false)});
}

QWidget* actionPicture(const l10n::AppLocalizations& t) {
    return new Well(t.iosFocusDo(), {line(ui::FocusIcons::moon, t.iosFocusTurnOnDnd(), true)});
}

// A sample status bar with a fixed time, so it needs no texts. It is not wrapped in a Well and
// therefore has to hide itself from screen readers.
QWidget* statusPicture() {
    auto* bar = new QWidget();
    bar->setFixedHeight(44);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(new ui::KitLabel(QStringLiteral("18:24"), theme::FocusType::bodyStrong(),
                                    &theme::Palette::ink));
    row->addWidget(new ui::FocusIcon(ui::FocusIcons::moon, 16));
    row->addStretch(1);
    row->addWidget(new ui::FocusIcon(ui::FocusIcons::bars, 18));
    row->addWidget(new ui::FocusIcon(ui::FocusIcons::battery, 18));
    ui::hideFromAccessibility(bar);
    return bar;
}

// Builds one numbered card: ring and title on the first row, then the body text and the picture.
// `button` may be null, but `picture` goes straight into the card's list of children and must be a
// widget.
QWidget* stepCard(int number, const QString& title, const QString& body, QWidget* picture,
                  QWidget* button) {
    auto* head = new QWidget();
    auto* headRow = ui::rowLayout(head, 12);
    headRow->addWidget(new NumberRing(number));
    auto* heading = new ui::KitLabel(title, theme::FocusType::title(), &theme::Palette::ink);
    heading->setAccessibleDescription(QStringLiteral("heading"));
    headRow->addWidget(heading, 1);
    auto* card = new ui::FocusCard(
        {head, new ui::KitLabel(body, theme::FocusType::body(), &theme::Palette::inkSoft),
         picture});
    // Added separately so that a null button never enters the card's list; in this guide only step
    // 1 passes one.
    if (button) card->addChild(button);
    return card;
}

}  // namespace

QCoro::Task<bool> openShortcuts() {
    // Being a coroutine lets open() await the answer like that of any other asynchronous request.
    co_return false;
}

FocusGuideScreen::FocusGuideScreen(platform::ProviderContainer& container,
                                   SetupNavigation navigation, std::optional<QString> start,
                                   std::optional<QString> next, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_nav(std::move(navigation)),
      m_start(std::move(start)),
      m_next(std::move(next)) {
    QWidget* host = common::hostIn(this);
    QLayout* hostLayout = host->layout();
    // Watching the texts ties the page to the language: a change runs this callback again and
    // every label is created anew.
    m_consumer.emplace(container, [this, hostLayout](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        // The old page has to leave the layout first, or the new one would be added beside it.
        // After a rebuild m_open, m_done and m_later point to the new buttons, so no other code
        // should keep copies of them.
        common::clearLayout(hostLayout);
        const auto& t = *texts;
        m_open =
            new ui::SecondaryButton(t.iosFocusStep1(), [this] { common::launch(this, open()); });
        // launchFinishSetup() takes the navigation and both options by value, so each press hands
        // over copies and the members stay intact for a later press. Both footer buttons share
        // this action and differ in label and look.
        auto finish = [this] { launchFinishSetup(this, m_container, m_nav, m_next, m_start); };
        m_done = new ui::PrimaryButton(t.iosFocusDoneThis(), finish, ui::FocusIcons::check);
        m_later = new ui::QuietButton(inSetupFlow() ? t.iosFocusSkip() : t.commonNotNow(), finish);
        m_later->setExpand(true);
        QWidget* moon = iconTileBand(ui::FocusIcons::moon, 0);
        auto* title =
            new ui::KitLabel(t.iosFocusTitle(), theme::FocusType::titleLg(), &theme::Palette::ink);
        title->setAccessibleDescription(QStringLiteral("heading"));
        QList<QWidget*> children = {
            moon,
            title,
            new ui::KitLabel(t.iosFocusIntro(), theme::FocusType::body(), &theme::Palette::inkSoft),
            stepCard(1, t.iosFocusStep1(), t.iosFocusStep1Body(), tabsPicture(t), m_open),
            stepCard(2, t.iosFocusStep2(), t.iosFocusStep2Body(), automationPicture(t), nullptr),
            stepCard(3, t.iosFocusStep3(), t.iosFocusStep3Body(), actionPicture(t), nullptr),
            stepCard(4, t.iosFocusStep4(), t.iosFocusStep4Body(), statusPicture(), nullptr),
            new ui::FocusCard(
                {new ui::KitLabel(t.iosFocusTurnOffTitle(), theme::FocusType::bodyStrong(),
                                  &theme::Palette::ink),
                 new ui::KitLabel(t.iosFocusTurnOffBody(), theme::FocusType::body(),
                                  &theme::Palette::inkSoft)}),
            new ui::FocusCard(
                {new ui::KitLabel(t.iosFocusOwnTitle(), theme::FocusType::bodyStrong(),
                                  &theme::Palette::ink),
                 new ui::KitLabel(t.iosFocusOwnBody(QStringLiteral("quillmere://run")),
                                  theme::FocusType::body(), &theme::Palette::inkSoft)})};
        QWidget* top = nullptr;
        // In the set-up flow a plain 24-high spacer replaces the bar, so the page offers no back
        // button there. Opened on its own, it gets a titled bar that closes it.
        if (inSetupFlow()) {
            top = new QWidget();
            top->setFixedHeight(24);
        } else {
            top = new ui::TopBar(t.iosFocusModeTitle(), {}, [this] {
                // `pop` may be empty, and calling an empty std::function throws. Its result is
                // ignored: when nothing could be closed, the page just stays.
                if (m_nav.pop) m_nav.pop();
            });
        }
        hostLayout->addWidget(new common::ScreenWithFooter(top, {common::pageColumn(children, 12)},
                                                           new ui::Footer({m_done, m_later})));
    });
}

FocusGuideScreen::~FocusGuideScreen() = default;

QCoro::Task<> FocusGuideScreen::open() {
    // The screen can be deleted while the coroutine waits. The guarded pointer turns null then,
    // whereas `this` would dangle.
    QPointer<FocusGuideScreen> self(this);
    const bool opened = co_await openShortcuts();
    // `self` is tested before m_container or `this` is used again. With openShortcuts() answering
    // false, a living screen goes on to the toast.
    if (opened || !self) co_return;
    ui::showToast(this, m_container.read(l10n::textsProvider)->iosFocusNoShortcuts());
}

// Either query value puts the page in its set-up form: "/setup/focus?next=/focus" fills `next`, so
// inSetupFlow() is true and the back bar is left out.
QWidget* focusGuideScreen(const platform::ScreenContext& ctx) {
    return new FocusGuideScreen(ctx.container, routerSetupNavigation(ctx.router, nullptr),
                                ctx.match.query(QStringLiteral("start")),
                                ctx.match.query(QStringLiteral("next")));
}

}  // namespace quill::features::onboarding
