/*
 * Shows the feed of published presets as a long list whose cards are built when they come near the
 * visible area. PeopleFeedView watches the feed state: render() matches cards to FeedSlots by
 * slug, placeSlots() spreads the slots over blocks, and placeViews() gives near slots a
 * FeedCardView and takes it from far ones, which keep their height as blank space. A like is
 * written into the feed, not the view, and comes back through render() as a changed card with a
 * new view. Views can therefore vanish while a request runs, so like(), add() and follow() check a
 * QPointer after waiting.
 */
#include "features/people/feed_view.h"

#include "cloud/creator_actions.h"
#include "features/common/layout_helpers.h"
#include "features/common/shared_views.h"
#include "features/people/people_texts.h"
#include "features/people/report_sheet.h"
#include "features/run/start_session.h"
#include "l10n/texts_entry.h"
#include "platform/location.h"
#include "state/preset_actions.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/flow_layout.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rhythm_strip.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/strip_model.h"
#include "ui/text_paint.h"
#include "ui/toast.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

namespace quill::features::people {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// sizeHint() and paintEvent() both compute with this side length, so the measured and the drawn
// width change together.
constexpr double kCountIcon = 20;
// The height of a count and its least width, so that a short number still leaves a square target
// of 48.
constexpr int kCountMin = 48;

// The notifier is what changes the feed (replace, refresh, more); reading peopleFeedProvider
// without it gives the state that is drawn.
cloud::PeopleFeed& feedOf(platform::ProviderContainer& container) {
    return container.read(cloud::peopleFeedProvider.notifier());
}

// One line of controls that scrolls sideways; no bars.
class SidewaysScroll : public QScrollArea {
public:
    explicit SidewaysScroll(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        setWidget(content);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The pills take the focus; the row itself is no stop (it scrolls to the
        // focused pill).
        setFocusPolicy(Qt::NoFocus);
    }
    // The height comes from the pills, not from QScrollArea's own hint; with the Fixed vertical
    // policy the row is exactly as tall as its content.
    QSize sizeHint() const override {
        return {QScrollArea::sizeHint().width(), widget()->sizeHint().height()};
    }
    // A least width of 0 lets the page be narrower than all pills together; otherwise the row
    // would force its width on the page and have nothing to scroll.
    QSize minimumSizeHint() const override { return {0, widget()->sizeHint().height()}; }

protected:
    void wheelEvent(QWheelEvent* event) override {
        // Sideways movement (a touchpad, or Shift with the wheel) moves the pills; the
        // rest scrolls the page around them.
        const int step = event->angleDelta().x();
        // An ignored wheel event goes on to the parent widget, which is how vertical movement
        // reaches the page's scroll area.
        if (step == 0) {
            event->ignore();
            return;
        }
        // Half the angle delta is used as pixels: a delta of -120 moves the bar 60 to the right.
        // The scroll bar clamps the value at both ends.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

}  // namespace

// ---- FeedCount ----

FeedCount::FeedCount(ui::FocusIcons icon, int64_t count, const QString& label, bool active,
                     std::optional<QString> actionLabel, std::function<void()> onTap,
                     QWidget* parent)
    : ui::Pressable(parent), m_icon(icon), m_count(count), m_active(active) {
    setDimWhenDisabled(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Shares the code that later updates use, so a new count and an updated one cannot differ in
    // role, label or tooltip.
    setValues(icon, count, label, active, std::move(actionLabel), std::move(onTap));
}

void FeedCount::setValues(ui::FocusIcons icon, int64_t count, const QString& label, bool active,
                          std::optional<QString> actionLabel, std::function<void()> onTap) {
    m_icon = icon;
    m_count = count;
    m_active = active;
    // Both a handler and an action label are needed to make a button; with one of them missing the
    // count becomes plain text, and the branch below also clears what an earlier button state had
    // set.
    if (onTap && actionLabel) {
        setButtonFlag(true);
        setSemanticLabel(*actionLabel + QStringLiteral(", ") + label);
        setTooltipText(*actionLabel);
        setOnTap(std::move(onTap));
        ui::setAccessibleChecked(this, active);
    } else {
        // One piece of text for assistive technology.
        setOnTap({});
        setTooltipText(QString());
        setButtonFlag(false);
        setSemanticLabel(label);
        ui::setAccessibleRole(this, QAccessible::StaticText);
    }
    // The text may have another width now, as when 9 becomes 10, so the layout has to ask
    // sizeHint() again besides the repaint.
    updateGeometry();
    update();
}

QString FeedCount::countText() const {
    return shortCount(m_count);
}

QSize FeedCount::sizeHint() const {
    // Margin, icon, gap, text, margin: a text 30 wide gives 4 + 20 + 4 + 30 + 4 = 62, while one 10
    // wide gives 42 and is raised to 48.
    const double width = 4 + kCountIcon + 4 + ui::textWidth(type::caption(), countText()) + 4;
    return {std::max(kCountMin, static_cast<int>(std::ceil(width))), kCountMin};
}

void FeedCount::paintEvent(QPaintEvent* event) {
    ui::Pressable::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& c = theme::FocusContext::c(this);
    const QString text = countText();
    const double textW = ui::textWidth(type::caption(), text);
    const double contentW = kCountIcon + 4 + textW;
    // Icon and number are centred as one group: in a width of 48 with a text 10 wide, the content
    // is 34 and starts at 7.
    const double left = (width() - contentW) / 2;
    ui::paintIcon(painter, m_icon, QPointF(left, (height() - kCountIcon) / 2), kCountIcon,
                  m_active ? c.rose : c.inkSoft);
    const double lineH = type::caption().lineHeight;
    ui::drawTextLine(painter, type::caption(), text,
                     QPointF(left + kCountIcon + 4, (height() - lineH) / 2),
                     m_active ? c.ink : c.inkSoft);
}

// ---- FeedCardView ----

FeedCardView::FeedCardView(platform::ProviderContainer& container, common::Navigation navigation,
                           cloud::FeedCard card, QWidget* parent)
    : ui::Pressable(parent),
      m_container(container),
      m_navigation(std::move(navigation)),
      m_card(std::move(card)) {
    const auto texts = m_container.read(l10n::textsProvider);
    setDimWhenDisabled(false);
    setButtonFlag(false);
    setSemanticLabel(QString::fromStdString(m_card.name));
    // A tap on the card outside its inner controls opens the preset's page; the header, pills and
    // buttons below have handlers of their own.
    setOnTap([this] { m_navigation.pushTo(pageLocation("published", m_card.slug)); });

    const std::optional<QString> shown = shownName();
    const QString name = QString::fromStdString(m_card.name);

    // 1. Who made it.
    auto* header = new QWidget();
    auto* headerRow = ui::rowLayout(header, 10);
    // Without a usable maker name the avatar falls back to the preset's name, so it still has text
    // to work with.
    auto* avatar = new ui::ProfileAvatar(
        m_card.avatarUrl ? std::optional<QString>(QString::fromStdString(*m_card.avatarUrl))
                         : std::nullopt,
        shown.value_or(name), 36);
    if (m_card.creator) {
        auto* press = new ui::Pressable();
        auto* inner = ui::rowLayout(press, 0);
        inner->addWidget(avatar);
        press->setSemanticLabel(shown.value_or(name));
        press->setFocusRingRadius(-1);
        // Copied into the handler, so that the tap does not depend on m_card still having a
        // creator.
        const std::string handle = m_card.creator->handle;
        press->setOnTap([this, handle] { m_navigation.pushTo(pageLocation("creator", handle)); });
        headerRow->addWidget(press, 0, Qt::AlignTop);
    } else {
        headerRow->addWidget(avatar, 0, Qt::AlignTop);
    }
    auto* who = new QWidget();
    auto* whoColumn = ui::columnLayout(who);
    if (shown) whoColumn->addWidget(new ui::KitLabel(*shown, type::bodyStrong(), &Palette::ink));
    QStringList caption;
    if (m_card.creator)
        caption << QStringLiteral("@") + QString::fromStdString(m_card.creator->handle);
    if (m_card.following) caption << texts->creatorsFollowing();
    if (!caption.isEmpty()) {
        whoColumn->addWidget(new ui::KitLabel(caption.join(QStringLiteral(" · ")), type::caption(),
                                              &Palette::inkSoft));
    }
    // Takes up the spare height, so that name and caption stay at the top beside the avatar even
    // if one of them is absent.
    whoColumn->addStretch(1);
    headerRow->addWidget(who, 1);
    headerRow->addWidget(
        new ui::IconAction(ui::FocusIcons::more, texts->uiMore(), [this] { more(); }), 0,
        Qt::AlignTop);

    // 2. Its name and length. A document the engine refuses shows neither length nor strip.
    const std::optional<engine::Timeline>& timeline = m_card.timeline->get();
    auto* title = new QWidget();
    auto* titleRow = ui::rowLayout(title, 8);
    auto* nameLabel = new ui::KitLabel(name, type::title(), &Palette::ink);
    titleRow->addWidget(nameLabel, 1, Qt::AlignBottom);
    if (timeline) {
        titleRow->addWidget(new ui::KitLabel(common::totalLabel(*texts, timeline),
                                             type::numeralSm(), &Palette::ink),
                            0, Qt::AlignBottom);
    }

    QList<QWidget*> parts = {header, title};
    if (timeline) {
        auto* strip = new ui::RhythmStrip();
        strip->setModel(
            std::make_shared<const ui::StripModel>(ui::StripModel::fromTimeline(*timeline)));
        strip->setOptions({.size = ui::StripSize::run});
        strip->setBackground(theme::FocusContext::c(this).surface);
        parts << strip;
    }

    // 4. Its tags narrow the feed.
    if (!m_card.tags.empty()) {
        auto* tags = new QWidget();
        auto* flow = new ui::FlowLayout(6, 6, false, tags);
        for (const std::string& tag : m_card.tags) {
            platform::ProviderContainer* c = &m_container;
            // Starts the same refresh as PeopleFeedView::pick(), so the pill row follows through
            // the feed's state and needs no call from here.
            flow->addWidget(new ui::Pill(
                tagLabel(*texts, tag), false,
                [this, c, tag] { common::launch(this, feedOf(*c).refresh(false, tag)); }, true));
        }
        parts << tags;
    }

    // 5. The counts and the two actions.
    auto* counts = new QWidget();
    auto* countFlow = new ui::FlowLayout(0, 0, false, counts);
    // The one count with an action label and a handler, hence the one that acts as a button; the
    // two after it pass neither and become plain text.
    m_likes = new FeedCount(m_card.liked ? ui::FocusIcons::heartOn : ui::FocusIcons::heart,
                            m_card.likes, texts->feedLikes(m_card.likes), m_card.liked,
                            texts->feedLike(), [this] { common::launch(this, like()); });
    countFlow->addWidget(m_likes);
    countFlow->addWidget(new FeedCount(ui::FocusIcons::copy, m_card.usedBy,
                                       texts->creatorsUsedBy(m_card.usedBy), false));
    countFlow->addWidget(
        new FeedCount(ui::FocusIcons::timer, m_card.runs, texts->feedRuns(m_card.runs), false));
    auto* actions = new QWidget();
    auto* actionRow = ui::rowLayout(actions, 4);
    actionRow->addWidget(counts, 1);
    actionRow->addWidget(new ui::IconAction(ui::FocusIcons::add, texts->accountAddToPresets(),
                                            [this] { common::launch(this, add()); }));
    auto* play =
        new ui::PlayButton(texts->accountStartNow(), [this] { common::launch(this, start()); });
    play->setTooltipText(texts->accountStartNow());
    actionRow->addWidget(play);
    parts << actions;

    ui::columnLayout(this)->addWidget(new ui::FocusCard(parts, 10, 16));
}

// Prefers the creator's name and falls back to the author's. A creator name of two spaces counts
// as blank, so the author is tried next; if that is blank or absent too, the result is nullopt.
// The name is returned untrimmed, since trimming serves the test alone.
std::optional<QString> FeedCardView::shownName() const {
    // A blank name is no name: the card then shows none rather than an empty line.
    auto named = [](const std::string& text) -> std::optional<QString> {
        const QString name = QString::fromStdString(text);
        if (name.trimmed().isEmpty()) return std::nullopt;
        return name;
    };
    if (m_card.creator) {
        if (auto name = named(m_card.creator->name)) return name;
    }
    if (m_card.author) return named(*m_card.author);
    return std::nullopt;
}

// Changes the feed before asking the server, then overwrites that guess with the answer or with
// the old values. The feed finds the card by slug, so this works even after the view that started
// it has been replaced.
QCoro::Task<> FeedCardView::like() {
    QPointer<FeedCardView> self(this);
    // Taken as a local pointer because the code after the wait needs the container even when this
    // view, and with it m_container, no longer exists.
    platform::ProviderContainer* container = &m_container;
    // A snapshot from before the change: it decides the wanted state and supplies the values to go
    // back to on failure.
    const cloud::FeedCard drawn = m_card;
    const bool wanted = !drawn.liked;
    constexpr int64_t kMost = int64_t{1} << 31;
    // Kept within 0 and 2^31: liking at 41 shows 42, and taking back a like at a count of 0 stays
    // at 0 instead of showing -1.
    const int64_t optimistic = std::clamp<int64_t>(drawn.likes + (wanted ? 1 : -1), 0, kMost);
    const std::string slug = drawn.slug;
    // Shown at once; the server's answer, or the values drawn, replace it.
    feedOf(*container).replace(slug, [&](const cloud::FeedCard& card) {
        return card.copyWith({.liked = wanted, .likes = optimistic});
    });
    try {
        const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
        const cloud::LikeState answer = co_await actions.like(slug, wanted);
        // The server's count wins over the guess: if 42 was shown and others liked it meanwhile,
        // an answer of 45 is what remains.
        feedOf(*container).replace(slug, [&](const cloud::FeedCard& card) {
            return card.copyWith({.liked = answer.liked, .likes = answer.likes});
        });
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Puts back just the two fields changed above, starting from the card the feed holds now
        // instead of writing the whole snapshot over it.
        feedOf(*container).replace(slug, [&](const cloud::FeedCard& card) {
            return card.copyWith({.liked = drawn.liked, .likes = drawn.likes});
        });
        if (self) {
            const auto texts = container->read(l10n::textsProvider);
            ui::showErrorToast(self, failureText(*texts, error));
        }
    }
}

// Saves a copy of the preset, with this card recorded as its source, and then opens the copy. If
// the view is gone when saving ends, the copy exists but no page is opened.
QCoro::Task<> FeedCardView::add() {
    QPointer<FeedCardView> self(this);
    // Copied before the wait, so that the push below does not go through a member of the view.
    const common::Navigation navigation = m_navigation;
    const state::PresetActions actions = m_container.read(state::presetActionsProvider);
    state::PresetActions::SaveOptions options{.source = m_card.asSource()};
    std::string id;
    try {
        auto saving = actions.save(*m_card.definition, m_card.name, std::move(options));
        id = co_await std::move(saving);
    } catch (...) {
        // A copy that could not be saved shows nothing.
        co_return;
    }
    if (!self) co_return;
    navigation.pushTo(pageLocation("preset", id));
}

QCoro::Task<> FeedCardView::start() {
    // Copies, because they are moved into the session below; moving from m_card itself would empty
    // the card that is still on screen. Nothing of this view is used after the wait.
    Json definition = *m_card.definition;
    std::string name = m_card.name;
    co_await run::startSession(this, m_container, m_navigation, std::move(definition),
                               std::move(name));
}

// Opens a sheet whose rows do no work themselves: a row closes the sheet with "follow" or
// "report", and the callback acts on that word once the sheet has answered.
void FeedCardView::more() {
    const auto texts = m_container.read(l10n::textsProvider);
    const cloud::FeedCard card = m_card;
    const std::optional<QString> shown = shownName();
    QPointer<FeedCardView> self(this);
    // Captures copies of the card, the name and the texts handle, not the view, so the sheet can
    // be built and tapped whatever happens to the card underneath.
    ui::SheetBuilder builder = [texts, card, shown](const ui::SheetHandle& handle) -> QWidget* {
        auto* group = new ui::ListGroup();
        if (card.creator) {
            const QString handleText =
                QStringLiteral("@") + QString::fromStdString(card.creator->handle);
            group->addRow(new ui::NavRow(
                card.following ? ui::FocusIcons::check : ui::FocusIcons::add,
                card.following ? texts->creatorsFollowing() : texts->creatorsFollow(), handleText,
                std::nullopt, [handle] { handle.close(QStringLiteral("follow")); }));
        }
        group->addRow(new ui::NavRow(ui::FocusIcons::flag, texts->reportPreset(), std::nullopt,
                                     std::nullopt,
                                     [handle] { handle.close(QStringLiteral("report")); }));
        return new ui::Gap({new ui::SheetTitle(QString::fromStdString(card.name), shown), group});
    };
    ui::showFocusSheet<QString>(this, builder, [self](std::optional<QString> answer) {
        // An empty answer means that no row was chosen. The view is checked as well, since the
        // feed may have replaced it while the sheet was open.
        if (!self || !answer) return;
        if (*answer == QStringLiteral("follow")) {
            common::launch(self, self->follow());
        } else {
            common::guarded(self, [&] {
                showReportSheet(self, self->m_container, self->m_navigation, "preset",
                                self->m_card.slug, QString::fromStdString(self->m_card.name));
            });
        }
    });
}

// Asks the server for the opposite of the state on the card. Unlike like(), it writes nothing into
// the feed, neither before the answer nor after it, so there is nothing to roll back on failure.
QCoro::Task<> FeedCardView::follow() {
    QPointer<FeedCardView> self(this);
    platform::ProviderContainer* container = &m_container;
    // Following needs a handle, which a card with just an author name lacks.
    if (!m_card.creator) co_return;
    const std::string handle = m_card.creator->handle;
    const bool wanted = !m_card.following;
    try {
        const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
        co_await actions.follow(handle, wanted);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self) {
            const auto texts = container->read(l10n::textsProvider);
            ui::showErrorToast(self, failureText(*texts, error));
        }
    }
}

// ---- FeedSlot ----

FeedSlot::FeedSlot(cloud::FeedCard card, int height, QWidget* parent)
    : QWidget(parent), m_card(std::move(card)), m_height(height) {
    m_column = ui::columnLayout(this);
    // A new slot has no view, so the estimated height is pinned to reserve its space in the list.
    setFixedHeight(height);
}

// Takes the new value in any case, but uses the view only if one is built now. The caller must
// therefore pass a view exactly when the slot has one; a blank slot just remembers the card for a
// later build().
void FeedSlot::setCard(cloud::FeedCard card, FeedCardView* view) {
    m_card = std::move(card);
    if (m_view) place(view, width());
}

void FeedSlot::build(FeedCardView* view, int width) {
    // Lifts the fixed height set by the constructor or release(); with it in place the card could
    // not take its natural height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    place(view, width);
}

// Swaps the view inside the slot. The old one is hidden at once but deleted later, because the
// change may come from a handler of that same view, as when its like button updates the feed.
void FeedSlot::place(FeedCardView* view, int width) {
    if (m_view) {
        m_column->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    if (view) {
        m_column->addWidget(view);
        // The space it will take, before the list lays it out.
        m_height = std::max(1, heightForWidth(std::max(width, 1)));
    }
}

// Drops the view but keeps its space: the slot is pinned to the last known height, so the cards
// below stay where they are and the scroll position does not jump. The card value stays too, for
// the next build().
void FeedSlot::release() {
    if (!m_view) return;
    const int held = m_height;
    m_column->removeWidget(m_view);
    m_view->hide();
    m_view->deleteLater();
    m_view = nullptr;
    setFixedHeight(held);
}

void FeedSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The height the layout really gave replaces the estimate made in place().
    m_height = height();
}

// ---- PeopleFeedView ----

PeopleFeedView::PeopleFeedView(platform::ProviderContainer& container,
                               common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    const auto texts = m_container.read(l10n::textsProvider);
    auto* column = ui::columnLayout(this);

    // 1. The tag pills, in one line that scrolls sideways.
    auto* pillHost = new QWidget();
    auto* pillRow = ui::rowLayout(pillHost, 8);
    // The same order as in the directory: index 0 has no tag, index i is kDirectoryTags[i - 1].
    // render() depends on it to mark the selected pill.
    std::vector<std::optional<std::string>> tags = {std::nullopt};
    for (const char* tag : cloud::kDirectoryTags) tags.emplace_back(tag);
    for (const auto& tag : tags) {
        auto* pill = new ui::Pill(
            tag ? tagLabel(*texts, *tag) : texts->feedForYou(), !tag, [this, tag] { pick(tag); },
            true);
        m_pills << pill;
        pillRow->addWidget(pill);
    }
    pillRow->addStretch(1);
    column->addWidget(new SidewaysScroll(pillHost));
    column->addSpacing(16);

    auto* cards = new QWidget();
    m_cards = ui::columnLayout(cards, 12);
    // The list grows to hold its slots before it lays them out: a page of new slots
    // never squeezes the built cards for a frame.
    m_cards->setSizeConstraint(QLayout::SetMinimumSize);
    column->addWidget(cards);
    auto* below = new QWidget();
    m_belowColumn = new QVBoxLayout(below);
    m_belowColumn->setContentsMargins(0, 12, 0, 0);
    m_belowColumn->setSpacing(0);
    column->addWidget(below);

    // Comes last because render() uses the pills, m_cards and m_belowColumn, which must exist by
    // its first call.
    m_watch.emplace(m_container,
                    [this](platform::Ref& ref) { render(ref.watch(cloud::peopleFeedProvider)); });
}

PeopleFeedView::~PeopleFeedView() {
    // Ends the watch before the other members are destroyed, so that no state change can call
    // render() on a half-destroyed view.
    m_watch.reset();
}

// Lists the built cards in feed order; slots that are blank at the moment are skipped.
QList<FeedCardView*> PeopleFeedView::cardViews() const {
    QList<FeedCardView*> out;
    for (const QPointer<FeedSlot>& slot : m_order) {
        if (slot && slot->view()) out << slot->view();
    }
    return out;
}

// A slot sits in the layout of its block, not in m_cards, so the layout is found through the
// parent. A new slot has no parent yet and is left alone.
void PeopleFeedView::detach(FeedSlot* slot) {
    QWidget* block = slot->parentWidget();
    if (block && block->layout()) block->layout()->removeWidget(slot);
}

// Brings the blocks in line with m_order while moving as few slots as it can. It must run after
// render() has detached the dropped slots, since it compares by position and a leftover would
// shift those behind it.
void PeopleFeedView::placeSlots() {
    const int count = static_cast<int>(m_order.size());
    // Rounds up: if a block held 10 slots, 23 slots would give (23 + 9) / 10 = 3 blocks, and 0
    // slots give 0.
    const int blocks = (count + kSlotsPerBlock - 1) / kSlotsPerBlock;
    for (int b = 0; b < blocks; ++b) {
        if (b == m_cards->count()) {
            auto* host = new QWidget();
            ui::columnLayout(host, m_cards->spacing())->setSizeConstraint(QLayout::SetMinimumSize);
            m_cards->addWidget(host);
        }
        auto* block = static_cast<QBoxLayout*>(m_cards->itemAt(b)->widget()->layout());
        for (int j = 0; j < kSlotsPerBlock && b * kSlotsPerBlock + j < count; ++j) {
            FeedSlot* slot = m_order[static_cast<size_t>(b * kSlotsPerBlock + j)];
            // A slot already in its place is not touched. After cards are appended, the loop thus
            // passes over the earlier ones and inserts just the new.
            if (j < block->count() && block->itemAt(j)->widget() == slot) continue;
            detach(slot);
            block->insertWidget(j, slot);
        }
    }
    // Blocks past the last slot hold nothing that is kept.
    while (m_cards->count() > blocks) {
        // By now the loop above has moved the remaining slots into earlier blocks. That order
        // matters: deleting a block also deletes its child widgets.
        QLayoutItem* item = m_cards->takeAt(m_cards->count() - 1);
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
}

void PeopleFeedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The scroll list around the view decides which cards are near enough to build.
    QAbstractScrollArea* scroll = nullptr;
    // Walks up to the nearest enclosing scroll area. This is done on show and not in the
    // constructor, because the view may be placed into its page after it is made.
    for (QWidget* up = parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QAbstractScrollArea*>(up);
    if (scroll != m_scroll) {
        // After a move to another scroll area the old one must stop triggering placement, or its
        // scrolling would keep scheduling work here.
        if (m_scroll) {
            m_scroll->verticalScrollBar()->disconnect(this);
            m_scroll->viewport()->removeEventFilter(this);
        }
        m_scroll = scroll;
        if (m_scroll) {
            connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    [this] { schedulePlace(); });
            m_scroll->viewport()->installEventFilter(this);
        }
    }
    schedulePlace();
    // Later shows repeat the placement above, but the first-page check is started once per view.
    if (m_opened) return;
    m_opened = true;
    // After the first frame: an empty feed loads its first page; a loaded one stays.
    common::loadFirstPageLater(
        this, [this] { return m_container.read(cloud::peopleFeedProvider); },
        [this] { loadMore(); });
}

void PeopleFeedView::loadMore() {
    common::launch(this, feedOf(m_container).more());
}

void PeopleFeedView::pick(std::optional<std::string> tag) {
    common::launch(this, feedOf(m_container).refresh(false, std::move(tag)));
}

// Runs for each new feed state. It reuses slots by slug, so an update to one card rebuilds that
// card's view and leaves the others, with their focus and height, as they are.
void PeopleFeedView::render(const cloud::PeopleFeedState& state) {
    for (int i = 0; i < m_pills.size(); ++i) {
        const bool selected =
            i == 0 ? !state.tag : state.tag == std::string(cloud::kDirectoryTags[i - 1]);
        m_pills[i]->setSelected(selected);
    }

    // Slots whose card value is unchanged keep their view; a changed card that is
    // built gets its new view at once; new cards get a slot and are built when near.
    std::map<std::string, QPointer<FeedSlot>> kept;
    std::vector<QPointer<FeedSlot>> order;
    order.reserve(state.cards.size());
    for (const cloud::FeedCard& card : state.cards) {
        // If a slug occurs twice, the first card counts and the later one is skipped; a slot can
        // stand in just one place.
        if (kept.count(card.slug)) continue;
        const auto found = m_slots.find(card.slug);
        FeedSlot* slot = found != m_slots.end() ? found->second.data() : nullptr;
        if (!slot) {
            // Without a measured height yet, the slot borrows the typical one, which placeViews()
            // updates as it releases cards.
            slot = new FeedSlot(card, m_typicalHeight);
        } else if (!(slot->card() == card)) {
            // A view is made only if the slot shows one now; a changed card far from the visible
            // area costs no build.
            slot->setCard(card, slot->view() ? makeView(card) : nullptr);
        }
        kept[card.slug] = slot;
        order.push_back(slot);
    }
    for (auto& [slug, slot] : m_slots) {
        // What remains are slots whose slug is no longer in the state. They leave their layout
        // now, so placeSlots() does not count them, while their deletion waits for the event loop.
        if (!slot || kept.count(slug)) continue;
        detach(slot);
        slot->hide();
        slot->deleteLater();
    }
    m_slots = std::move(kept);
    m_order = std::move(order);
    placeSlots();
    renderBelow(state);
    // The new cards are built on the next turns, not in the turn their page arrives.
    schedulePlace();
}

FeedCardView* PeopleFeedView::makeView(const cloud::FeedCard& card) {
    return new FeedCardView(m_container, m_navigation, card);
}

bool PeopleFeedView::eventFilter(QObject* watched, QEvent* event) {
    // A resized viewport shows a different stretch of the list, so cards may have come near
    // without any scrolling.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        schedulePlace();
    return QWidget::eventFilter(watched, event);
}

// Merges many requests into one: a burst of scroll steps within a turn leads to a single
// placeViews() in the next. With this as the timer's context, the call is dropped if the view is
// destroyed first.
void PeopleFeedView::schedulePlace() {
    if (m_placeScheduled) return;
    m_placeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, because placeViews() may itself ask for another turn.
        m_placeScheduled = false;
        placeViews();
    });
}

// The visible stretch of the page in this view's own coordinates, the ones placeViews() measures
// slots in.
std::pair<int, int> PeopleFeedView::shownBand() const {
    // Without a scroll area the whole list counts as shown. A quarter of the maximum leaves room
    // for the sums in placeViews(): 536870911 plus three times that is 2147483644, still within an
    // int.
    if (!m_scroll) return {0, std::numeric_limits<int>::max() / 4};
    QWidget* viewport = m_scroll->viewport();
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    return {top, top + viewport->height()};
}

void PeopleFeedView::placeViews() {
    const auto [shownTop, shownBottom] = shownBand();
    // Built: a screen above and below what is shown; kept: three screens.
    const int reach = std::max(800, shownBottom - shownTop);
    // With 2000 to 2600 shown, the reach is 800: a card is built if it ends at 1200 or below and
    // starts at 3400 or above, and it is kept until it lies wholly outside -400 to 5000. The gap
    // between the two ranges stops a card at the edge from being built and released over and over.
    const auto near = [&](int top, int bottom, int screens) {
        return bottom >= shownTop - screens * reach && top <= shownBottom + screens * reach;
    };
    const QWidget* focused = QApplication::focusWidget();
    int builds = 0;
    bool more = false;
    // Where each slot sits, from the heights the slots know; the list's own layout
    // may not have run yet for new slots.
    int y = m_cards->parentWidget()->y();
    // Slots can be summed as one flat list because the blocks use the same spacing inside as
    // m_cards has between them.
    for (const QPointer<FeedSlot>& slot : m_order) {
        if (!slot) continue;
        const int top = y;
        const int bottom = y + slot->knownHeight();
        y = bottom + m_cards->spacing();
        if (!slot->view() && near(top, bottom, 1)) {
            // The limit for this turn is reached, but the loop goes on, since slots further down
            // may still have views to release.
            if (builds == kBuildsPerTurn) {
                more = true;
                continue;
            }
            slot->build(makeView(slot->card()), m_cards->parentWidget()->width());
            ++builds;
        } else if (slot->view() && !near(top, bottom, 3) &&
                   !(focused && slot->isAncestorOf(focused))) {
            // Reached by far cards that do not hold the keyboard focus; releasing a focused one
            // would take the focus away from the user. The released height becomes the estimate
            // for slots made later.
            m_typicalHeight = slot->knownHeight();
            slot->release();
        }
    }
    // The rest in the next turns, so that no frame builds many cards.
    if (more) schedulePlace();
}

// Fills the area under the cards with a spinner, a retry button, the empty notice or nothing, as
// common::feedBelow() derives it from the state.
void PeopleFeedView::renderBelow(const cloud::PeopleFeedState& state) {
    const Below next = common::feedBelow(state);
    // An unchanged kind keeps its widgets, so a like elsewhere in the feed does not restart the
    // spinner. The count test lets the first call through, when m_below may match but nothing has
    // been built.
    if (next == m_below && m_belowColumn->count() > 0) return;
    m_below = next;
    common::clearLayout(m_belowColumn);
    const auto texts = m_container.read(l10n::textsProvider);
    switch (next) {
        case Below::loading: {
            auto* spinner = new ui::ProgressRing(24);
            spinner->setSemanticLabel(texts->homeTabTogether());
            m_belowColumn->addWidget(spinner, 0, Qt::AlignHCenter);
            break;
        }
        case Below::failed: {
            auto* retry = new ui::SecondaryButton(texts->commonTryAgain(), [this] { loadMore(); });
            m_belowColumn->addWidget(new ui::EmptyState(ui::FocusIcons::web, ui::FocusIcons::close,
                                                        texts->feedFailed(), std::nullopt, {retry},
                                                        false));
            break;
        }
        case Below::empty:
            m_belowColumn->addWidget(new ui::EmptyState(ui::FocusIcons::people, std::nullopt,
                                                        texts->feedEmptyTitle(),
                                                        texts->feedEmptyBody(), {}, false));
            break;
        case Below::nothing:
            break;
    }
}

}  // namespace quill::features::people
