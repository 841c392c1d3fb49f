/*
 * Lets the user switch app blocking on and choose which programs to block. refresh() asks the
 * blocker for missing permissions and for the programs, when the screen opens and when it comes to
 * the foreground, and keeps both answers in members. rebuildList() draws the list from those
 * answers, the settings and the search text, while the search field and the list holder stay in
 * place. The switch and the tiles write through change(), and the consumer rebuilds the list when
 * the settings change. Both refresh() and change() end by telling the run controller and the scene
 * follower to catch up.
 */
#include "features/settings/block_apps.h"

#include "features/common/foreground.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/common/texts_follow.h"
#include "l10n/texts_entry.h"
#include "platform/router.h"
#include "run/run_controller.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/accessibility.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/pressable.h"
#include "ui/rows.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quill::features::settings {

namespace {

// The square, 6 px, and two lines of the label.
constexpr int kTileHeight = 56 + 6 + 40;

using Edit = std::function<void(std::vector<std::string>&, bool&)>;

// One program: a rounded square with the computer glyph (a heavier border and a
// lock badge when chosen) over its name.
class AppTile : public ui::Pressable {
public:
    AppTile(const quill::run::BlockableApp& app, bool chosen, std::function<void()> onTap)
        : m_chosen(chosen) {
        setOnTap(std::move(onTap));
        setSemanticLabel(QString::fromStdString(app.label));
        ui::setAccessibleSelected(this, chosen);
        auto* layout = new QVBoxLayout(this);
        // The painted square takes 56 px and the gap 6 px, so the name starts at 62.
        layout->setContentsMargins(0, 62, 0, 0);
        auto* label =
            new ui::KitLabel(QString::fromStdString(app.label),
                             chosen ? theme::FocusType::labelStrong() : theme::FocusType::label(),
                             chosen ? &theme::Palette::ink : &theme::Palette::inkSoft);
        label->setMaxLines(2);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The tile already carries the name as its own label, so a screen reader would otherwise
        // meet it twice.
        ui::hideFromAccessibility(label);
        layout->addWidget(label);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first, so the square and the badge lie on top of whatever it
        // draws.
        ui::Pressable::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& c = theme::FocusContext::c(this);
        const QRectF box((width() - 56) / 2.0, 0, 56, 56);
        const double border = m_chosen ? 3 : 1;
        p.setPen(QPen(m_chosen ? c.focus : c.line, border));
        p.setBrush(c.surface);
        // The pen straddles the outline, so the square is inset by half the border to keep a 3 px
        // or a 1 px stroke within the same 56 px.
        p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
        const QPainterPath& glyph = ui::iconPath(ui::FocusIcons::computer);
        p.save();
        p.translate(box.center() - QPointF(14, 14));
        p.scale(28.0 / 24.0, 28.0 / 24.0);
        p.fillPath(glyph, c.ink);
        p.restore();
        if (m_chosen) {
            // The 24 px badge starts 16 px before the square's corner and so reaches 8 px beyond
            // it on the right and at the bottom.
            const QRectF badge(box.right() - 16, box.bottom() - 16, 24, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(c.focus);
            p.drawEllipse(badge);
            const QPainterPath& lock = ui::iconPath(ui::FocusIcons::lock);
            p.save();
            p.translate(badge.center() - QPointF(7, 7));
            p.scale(14.0 / 24.0, 14.0 / 24.0);
            p.fillPath(lock, c.onLamp);
            p.restore();
        }
    }

private:
    bool m_chosen;
};

// The tiles, laid out by the grid's rule for the width it gets.
class AppGrid : public QWidget {
public:
    explicit AppGrid(std::vector<QWidget*> tiles) : m_tiles(std::move(tiles)) {
        // The grid becomes the tiles' owner, so they are deleted along with it when the list is
        // rebuilt.
        for (QWidget* t : m_tiles) t->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int columns = blockGridColumns(width);
        // Rounds up for a partly filled last row: 13 tiles in 5 columns give 17 / 5 = 3 rows, and
        // a height of 3 * 102 + 2 * 12 = 330. With no tiles there are 0 rows, and the separate
        // case avoids a height of -12.
        const int rows = (static_cast<int>(m_tiles.size()) + columns - 1) / columns;
        return rows == 0 ? 0 : rows * kTileHeight + (rows - 1) * 12;
    }
    QSize sizeHint() const override { return {460, heightForWidth(460)}; }
    int columns() const { return blockGridColumns(width()); }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Must use the same column rule and gaps as heightForWidth(), or the rows do not fit the
        // height the grid was given.
        const int columns = blockGridColumns(width());
        // Kept as a fraction until each tile is placed, so rounding does not add up: at 460 px
        // with 5 columns a tile is 85.6 wide, and column 4 starts at 4 * 93.6 = 374.4, placed at
        // 374.
        const double tile = (width() - (columns - 1) * 8.0) / columns;
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            const int col = static_cast<int>(i) % columns;
            const int row = static_cast<int>(i) / columns;
            m_tiles[i]->setGeometry(QRect(static_cast<int>(col * (tile + 8)),
                                          row * (kTileHeight + 12), static_cast<int>(tile),
                                          kTileHeight));
        }
    }

private:
    std::vector<QWidget*> m_tiles;
};

// Shown in place of the grid until the first list of programs arrives. It draws a fixed
// three-quarter arc, clockwise from the top, and has no timer, so it does not turn.
class ProgressRing : public QWidget {
public:
    ProgressRing() { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::FocusContext::c(this).focus, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(3, 3, 22, 22), 90 * 16, -270 * 16);
    }
};

}  // namespace

int blockGridColumns(double width) {
    // Each column takes 84 px, a tile of at least 76 px and its 8 px gap; the added 8 makes up for
    // the last column having no gap. A width of 500 gives 508 / 84 = 6.05, so 6 columns, and 300
    // gives 3, raised to 4.
    const int columns = static_cast<int>(std::floor((width + 8) / 84));
    return std::clamp(columns, 4, 8);
}

bool blockShowsSearch(size_t listed) {
    // 12 programs show no search field, 13 do. Callers pass the number the blocker listed, without
    // the blocked programs that blockShownApps() adds.
    return listed > 12;
}

// Puts the chosen programs first and keeps the order within each group. With a, b and c listed and
// c and x blocked, the working list is a, b, c, x and the result is c, x, a, b.
std::vector<quill::run::BlockableApp> blockShownApps(
    const std::vector<quill::run::BlockableApp>& listed, const std::vector<std::string>& blocked,
    const QString& search) {
    std::vector<quill::run::BlockableApp> all = listed;
    for (const std::string& id : blocked) {
        // A blocked program that is not in the list is added with its id as its label; without
        // that the user could not unblock it. The search runs over the growing list, so an id
        // stored twice is added once.
        const bool there = std::any_of(
            all.begin(), all.end(), [&](const quill::run::BlockableApp& a) { return a.id == id; });
        if (!there) all.push_back({id, id});
    }
    // Case and outer spaces are ignored, so a search of spaces alone filters nothing out. The
    // match is against the label and not the id.
    const QString needle = search.trimmed().toLower();
    std::vector<quill::run::BlockableApp> chosen;
    std::vector<quill::run::BlockableApp> others;
    for (const auto& app : all) {
        if (!needle.isEmpty() && !QString::fromStdString(app.label).toLower().contains(needle))
            continue;
        const bool isChosen = std::find(blocked.begin(), blocked.end(), app.id) != blocked.end();
        (isChosen ? chosen : others).push_back(app);
    }
    chosen.insert(chosen.end(), others.begin(), others.end());
    return chosen;
}

// ---------------------------------------------------------------------------

BlockAppsScreen::BlockAppsScreen(platform::ProviderContainer& container,
                                 std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_container(container), m_onBack(std::move(onBack)) {
    auto* layout = ui::columnLayout(this);
    // Read before the widgets below, which take their words from it. The consumer compares against
    // it too, so retext() runs only when the texts have really changed.
    m_texts = container.read(l10n::textsProvider);
    // The search field and the list holder are made once: the search text and its
    // focus survive every rebuild of the list and every change of language.
    m_search = new ui::FocusInput({.hint = m_texts->blockAppsSearch()}, [this](const QString&) {
        common::guarded(this, [this] { rebuildList(); });
    });
    m_list = new QWidget();
    ui::columnLayout(m_list, 12);
    m_top = new ui::TopBar(m_texts->blockAppsTitle(), {}, m_onBack);
    m_switchGroup = switchGroup();
    layout->addWidget(new common::ScreenWithFooter(
        m_top, {common::pageColumn({m_switchGroup, m_search, m_list}, 16)}));

    // Programs and permissions can change while the user is elsewhere, so both are asked for again
    // on return.
    common::onForeground(this, [this] { common::launch(this, refresh()); });
    // Made after the widgets, because its callback uses the switch, the search field and the list
    // holder. The settings are watched only to trigger a pass; rebuildList() reads them itself.
    m_consumer.emplace(container, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        (void)ref.watch(state::settingsProvider);
        if (texts != m_texts) {
            // retext() replaces the switch, so it has to run before rebuildList(), which sets the
            // value of the current one.
            m_texts = texts;
            retext();
        }
        rebuildList();
    });
    // Until this first refresh answers, m_apps is empty and the list shows the ring.
    common::launch(this, refresh());
}

QWidget* BlockAppsScreen::switchGroup() {
    const auto settings = m_container.read(state::settingsProvider);
    // Sets m_switch as a side effect, so the returned group must go into the page; otherwise
    // rebuildList() would update a switch nobody sees.
    m_switch =
        new ui::ToggleRow(m_texts->blockAppsSwitch(), m_texts->blockAppsCaption(),
                          settings->blockApps, [this](bool on) {
                              Edit turn = [on](std::vector<std::string>&, bool& b) { b = on; };
                              common::launch(this, change(std::move(turn)));
                          });
    return new ui::ListGroup({m_switch});
}

void BlockAppsScreen::retext() {
    common::swapWidget(m_top, new ui::TopBar(m_texts->blockAppsTitle(), {}, m_onBack));
    common::swapWidget(m_switchGroup, switchGroup());
    // The field is changed in place, so the typed text and the focus stay, while the bar and the
    // switch group are made anew.
    m_search->setHint(m_texts->blockAppsSearch());
    // Qt puts newly made widgets at the end of the focus chain, so the Tab order is put right
    // after both swaps.
    common::keepTabOrder(this);
}

BlockAppsScreen::~BlockAppsScreen() = default;

int BlockAppsScreen::columns() const {
    return m_grid ? static_cast<AppGrid*>(m_grid)->columns() : 0;
}

QCoro::Task<> BlockAppsScreen::refresh() {
    QPointer<BlockAppsScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    // The shared pointer keeps the blocker alive through both waits, even if the provider lets go
    // of it.
    std::shared_ptr<quill::run::AppBlocker> blocker =
        container->read(quill::run::appBlockerProvider);
    std::vector<quill::run::BlockAccess> missing = co_await blocker->missing();
    std::vector<quill::run::BlockableApp> apps = co_await blocker->apps();
    // Members may be touched only after this check, since the screen can close during either wait.
    // The calls after rebuildList() go through the local container pointer for the same reason.
    if (!self) co_return;
    m_missing = std::move(missing);
    m_apps = std::move(apps);
    // The two answers are plain members that no provider announces, so the consumer would not
    // redraw them by itself.
    rebuildList();
    co_await container->read(quill::run::runProvider.notifier()).followBlocker();
    co_await container->read(quill::run::sceneFollowerProvider)->refresh();
}

QCoro::Task<> BlockAppsScreen::change(std::function<void(std::vector<std::string>&, bool&)> edit) {
    platform::ProviderContainer* container = &m_container;
    // Named first: a temporary argument inside a co_await is destroyed twice by this
    // compiler.
    state::SettingsNotifier::Change apply = [edit](const state::AppSettings& s) {
        state::AppSettings next = s;
        // The edit gets both fields by reference, and each caller changes one of them: the switch
        // changes the flag, a tile changes the list.
        edit(next.blockedApps, next.blockApps);
        return next;
    };
    // The settings are stored before the followers are told. After this first step only the
    // container is used, so the followers are told even if the screen has closed meanwhile.
    co_await container->read(state::settingsProvider.notifier()).update(std::move(apply));
    co_await container->read(quill::run::runProvider.notifier()).followBlocker();
    co_await container->read(quill::run::sceneFollowerProvider)->refresh();
}

void BlockAppsScreen::rebuildList() {
    // Showing the search field may report an edit: rebuild once, after the current
    // pass.
    if (m_rebuilding) return;
    m_rebuilding = true;
    // Clears the flag however the method ends. It has several early returns, and a flag left set
    // by one of them would turn every later rebuild into a no-op.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_rebuilding};
    const auto& texts = m_texts;
    const auto settings = m_container.read(state::settingsProvider);
    // Brings the switch in line with the stored value, also when the setting was changed
    // elsewhere.
    m_switch->setValue(settings->blockApps);
    QLayout* layout = m_list->layout();
    common::clearLayout(layout);
    // The old tiles and grid have just been cleared, so their pointers go too; columns() answers 0
    // while there is no grid.
    m_tiles.clear();
    m_grid = nullptr;
    const bool on = settings->blockApps;
    // The field needs blocking to be on, the programs to have arrived and more than 12 of them.
    m_search->setVisible(on && m_apps && blockShowsSearch(m_apps->size()));
    m_list->setVisible(on);
    if (!on) return;

    if (!m_missing.empty()) {
        QList<QWidget*> rows;
        for (quill::run::BlockAccess access : m_missing) {
            // Any access other than usage is worded as the overlay permission, so a new kind would
            // need its own case here.
            const bool usage = access == quill::run::BlockAccess::usage;
            platform::ProviderContainer* c = &m_container;
            rows.push_back(new ui::NavRow(
                usage ? ui::FocusIcons::eye : ui::FocusIcons::pip,
                usage ? texts->blockAppsUsage() : texts->blockAppsOverlay(),
                usage ? texts->blockAppsUsageCaption() : texts->blockAppsOverlayCaption(),
                std::nullopt, [this, c, access] {
                    // The answer to the request is not used here. The row goes away when a later
                    // refresh() no longer finds that access missing.
                    common::launch(this, c->read(quill::run::appBlockerProvider)->request(access));
                }));
        }
        layout->addWidget(new ui::ListGroup(rows));
    }
    // No value means the blocker has not answered yet. An empty list is an answer and leads to the
    // note below instead.
    if (!m_apps) {
        layout->addWidget(new ProgressRing());
        return;
    }
    // Text left in a hidden field is ignored. If the list shrinks from 13 programs to 12, the old
    // search would otherwise go on hiding tiles with no visible way to clear it.
    const QString search = blockShowsSearch(m_apps->size()) ? m_search->text() : QString();
    const auto shown = blockShownApps(*m_apps, settings->blockedApps, search);
    // Reached both when there is nothing to list and when the search matches nothing; the note is
    // the same.
    if (shown.empty()) {
        auto* note = new QWidget();
        auto* noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(0, 8, 0, 8);
        noteRow->setSpacing(12);
        noteRow->addWidget(new ui::FocusIcon(ui::FocusIcons::computer, 24));
        noteRow->addWidget(new ui::KitLabel(texts->blockAppsNoneOpen(), theme::FocusType::body(),
                                            &theme::Palette::inkSoft),
                           1);
        layout->addWidget(note);
        return;
    }
    std::vector<QWidget*> tiles;
    for (const auto& app : shown) {
        const bool chosen = std::find(settings->blockedApps.begin(), settings->blockedApps.end(),
                                      app.id) != settings->blockedApps.end();
        const std::string id = app.id;
        auto* tile = new AppTile(app, chosen, [this, id] {
            // Looks the id up in the settings as they are when the edit runs, not in what the tile
            // showed when it was made. Removing takes out every copy of the id, so one tap
            // unblocks a program that was stored twice.
            Edit toggle = [id](std::vector<std::string>& list, bool&) {
                if (std::find(list.begin(), list.end(), id) != list.end())
                    list.erase(std::remove(list.begin(), list.end(), id), list.end());
                else
                    list.push_back(id);
            };
            common::launch(this, change(std::move(toggle)));
        });
        // The id is kept beside its tile, because the order on screen changes as programs are
        // chosen.
        m_tiles.emplace_back(id, tile);
        tiles.push_back(tile);
    }
    m_grid = new AppGrid(std::move(tiles));
    layout->addWidget(m_grid);
}

QWidget* blockAppsScreen(const platform::ScreenContext& ctx) {
    platform::Router* router = &ctx.router;
    return new BlockAppsScreen(ctx.container, [router] { router->pop(); });
}

}  // namespace quill::features::settings
