/*
 * Carries out the shell's wishes on the window, the tray icon and the global hot keys, and passes
 * their events back through the callbacks given to init. m_mode holds the current window mode:
 * switchTo changes it and reshapes the window, and the event handlers consult it to decide whether
 * an event counts. Tray content set before init waits in m_pendingTray. A tray click arrives as an
 * item id, which is looked up in m_menu, the menu that applyTray built last.
 */
#include "desktop/native_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quill::desktop {

// The full screen counts only when the visible area is absent or empty. A visible area of 1280 by
// 720 gives 1152 by 648, one of 1920 by 1040 gives the upper limit of 1240 by 800.
QSizeF preparedSize(std::optional<QSizeF> visible, std::optional<QSizeF> full) {
    QSizeF size(1240, 800);
    const std::optional<QSizeF> screen = visible && !visible->isEmpty() ? visible : full;
    if (!screen || screen->isEmpty()) return size;
    return QSizeF(std::min(1240.0, 0.9 * screen->width()), std::min(800.0, 0.9 * screen->height()));
}

// The result has at most 127 UTF-16 units: 126 of the text and the ellipsis.
QString trayTooltip(const QString& text) {
    if (text.size() <= 127) return text;
    qsizetype keep = 126;
    // If the last unit kept is the first half of a surrogate pair, it is dropped too, since half a
    // pair is no valid character.
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + QChar(0x2026);
}

namespace {

// The tray icon: the file beside the program when there is one, else a drawn
// dial in the brand's colours.
QIcon trayIconImage() {
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("data/assets/desktop/tray.png"));
    if (QFileInfo::exists(file)) return QIcon(file);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x2a, 0x44));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.setBrush(QColor(0xe8, 0xa3, 0x3d));
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock. This slice
    // starts at twelve o'clock and covers a third of the dial clockwise.
    p.drawPie(QRectF(10, 10, 44, 44), 90 * 16, -120 * 16);
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

// Any word but the first three counts as super; for a Hotkey from parse or fromPress that can only
// be "win".
platform::HotkeyModifier modifierOf(const std::string& word) {
    if (word == "ctrl") return platform::HotkeyModifier::control;
    if (word == "alt") return platform::HotkeyModifier::alt;
    if (word == "shift") return platform::HotkeyModifier::shift;
    return platform::HotkeyModifier::super;
}

}  // namespace

// m_shape is built from *m_window, so m_window must be declared before it in the class: members
// are initialised in the order of declaration, not of this list.
NativeDesktopHost::NativeDesktopHost(std::unique_ptr<platform::DesktopWindow> window,
                                     std::unique_ptr<platform::TrayIcon> tray,
                                     std::unique_ptr<platform::GlobalHotkeys> hotkeys,
                                     LoginTarget login)
    : m_window(std::move(window)),
      m_tray(std::move(tray)),
      m_hotkeys(std::move(hotkeys)),
      m_login(std::move(login)),
      m_shape(*m_window) {}

// The handlers given to listen in init capture this, so they are replaced by empty ones before the
// object goes.
NativeDesktopHost::~NativeDesktopHost() {
    m_window->listen({});
    m_tray->listen({});
}

std::shared_ptr<NativeDesktopHost> NativeDesktopHost::create(QWidget* window) {
    return std::make_shared<NativeDesktopHost>(std::make_unique<platform::QtDesktopWindow>(window),
                                               std::make_unique<platform::QtTrayIcon>(),
                                               platform::createGlobalHotkeys());
}

void NativeDesktopHost::prepare(platform::DesktopWindow& window, std::optional<QRect> visible,
                                std::optional<QRect> full) {
    const auto sizeOf = [](const std::optional<QRect>& r) -> std::optional<QSizeF> {
        if (!r) return std::nullopt;
        return QSizeF(r->size());
    };
    const QSizeF size = preparedSize(sizeOf(visible), sizeOf(full));
    const QSize whole(static_cast<int>(std::lround(size.width())),
                      static_cast<int>(std::lround(size.height())));
    // Makes the same choice as preparedSize, so the size and the centre come from the same
    // rectangle. With no screen known, the window stays at the origin.
    const QRect screen = visible && !visible->isEmpty() ? *visible : full.value_or(QRect());
    QRect bounds(QPoint(0, 0), whole);
    if (!screen.isEmpty()) bounds.moveCenter(screen.center());
    window.setMinimumSize(kMinimumWindow);
    window.setBounds(bounds);
    window.setTitle(kWindowTitle);
}

void NativeDesktopHost::prepare(QWidget* window) {
    std::optional<QRect> visible;
    std::optional<QRect> full;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        visible = screen->availableGeometry();
        full = screen->geometry();
    }
    // Without a primary screen both rectangles stay empty, and the window gets 1240 by 800.
    platform::QtDesktopWindow qtWindow(window);
    prepare(qtWindow, visible, full);
}

// At log-in with a tray neither branch runs: the window is left as it is, and the tray is the way
// to open it.
void NativeDesktopHost::reveal(platform::DesktopWindow& window, bool atLogin, bool trayAvailable) {
    if (!atLogin) {
        window.show(true);
        window.focus();
    } else if (!trayAvailable) {
        window.minimise();
    }
}

void NativeDesktopHost::reveal(QWidget* window, bool atLogin) {
    platform::QtDesktopWindow qtWindow(window);
    reveal(qtWindow, atLogin, QSystemTrayIcon::isSystemTrayAvailable());
}

QCoro::Task<> NativeDesktopHost::init(BubbleMoved onBubbleMoved, Action onClose, Action onMinimise,
                                      TrayCallback onTray) {
    // The callbacks are stored before listen is called, so an event that comes at once already
    // finds them.
    m_onBubbleMoved = std::move(onBubbleMoved);
    m_onClose = std::move(onClose);
    m_onMinimise = std::move(onMinimise);
    m_onTray = std::move(onTray);
    m_window->listen({
        .closeRequested =
            [this] {
                if (m_onClose) m_onClose();
            },
        .minimised =
            [this] {
                // The minimise that stands in for hiding is no person's minimise:
                // turned into the bubble it would leave nothing on screen.
                if (m_hiding) return;
                if (m_mode == DesktopMode::normal && m_onMinimise) m_onMinimise();
            },
        .moved = [this] { onMoved(); },
    });
    // Stays on until quit, so that a close request is left to m_onClose to answer.
    m_window->setPreventClose(true);
    m_tray->listen({
        .leftDown =
            [this] {
                if (m_onTray) m_onTray(TrayAction::open);
            },
        .rightDown = [this] { m_tray->popUpMenu(); },
        .itemClicked = [this](int id) { onTrayItem(id); },
    });
    m_tray->setIcon(trayIconImage());
    m_ready = true;
    // At most one view waits here, because each early setTray replaces the one before.
    if (m_pendingTray) {
        const TrayView view = std::move(*m_pendingTray);
        m_pendingTray.reset();
        applyTray(view);
    }
    co_return;
}

// Snaps the dragged bubble to the nearest corner. The corner is stored first, so a later
// shapeBubble uses it, and the shell is told last, once the bubble is in place. Without a nearest
// corner nothing changes.
void NativeDesktopHost::onMoved() {
    if (m_mode != DesktopMode::mini) return;
    const auto corner = m_shape.nearestCorner();
    if (!corner) return;
    m_corner = *corner;
    m_shape.placeIn(m_corner);
    m_shape.clipToCircle();
    if (m_onBubbleMoved) m_onBubbleMoved(m_corner);
}

// An id that is no longer in m_menu, from a menu since replaced, is ignored. The key holds the
// action's name as applyTray wrote it.
void NativeDesktopHost::onTrayItem(int id) {
    const auto item = std::find_if(m_menu.begin(), m_menu.end(),
                                   [id](const auto& i) { return i.id == id && !i.separator; });
    if (item == m_menu.end()) return;
    const auto action = trayActionNamed(item->key.toStdString());
    if (action && m_onTray) m_onTray(*action);
}

QCoro::Task<> NativeDesktopHost::show() {
    m_window->show(true);
    m_window->focus();
    co_return;
}

// Without a tray the window is minimised instead. The bubble is kept out of the task bar by
// switchTo, so it must first be put back there to stay within reach.
QCoro::Task<> NativeDesktopHost::hide() {
    if (m_tray->available()) {
        m_window->hide();
        co_return;
    }
    // Nothing could bring a hidden window back: keep it in the task bar.
    if (m_mode == DesktopMode::mini) m_window->setSkipTaskbar(false);
    // The flag is up only during the call, so it silences just the minimised event that arrives
    // within it.
    m_hiding = true;
    m_window->minimise();
    m_hiding = false;
    co_return;
}

QCoro::Task<bool> NativeDesktopHost::isVisible() {
    co_return m_window->isVisible();
}

// Ignored outside the normal mode: the break screen sets full screen itself, and the bubble must
// keep its size.
QCoro::Task<> NativeDesktopHost::setFullScreen(bool value) {
    if (m_mode == DesktopMode::normal) m_window->setFullScreen(value);
    co_return;
}

// The minimum is lowered before the size is set, because the normal mode's kMinimumWindow could
// otherwise hold the window larger than the bubble. Placing and clipping follow once the size is
// right.
void NativeDesktopHost::shapeBubble() {
    const int d = static_cast<int>(std::lround(m_diameter));
    m_window->setMinimumSize(QSize(d, d));
    m_window->setSize(QSize(d, d));
    m_shape.placeIn(m_corner);
    m_shape.clipToCircle();
}

// Returns false when the mode is already set, and the callers then leave the window alone. The
// first switch takes back what only the old mode uses; frame, resizing and staying on top are set
// anew by each target mode.
bool NativeDesktopHost::switchTo(DesktopMode mode) {
    if (mode == m_mode) return false;
    const DesktopMode leaving = m_mode;
    // Set before any window call, so events caused by the calls below are judged by the new mode.
    // When mini ends, the move back to the saved bounds is then not taken for a moved bubble.
    m_mode = mode;
    // Comes before the bounds are read, so that they are not those of a minimised window.
    if (m_window->isMinimised()) m_window->restore();
    switch (leaving) {
        case DesktopMode::normal:
            // Saved only on leaving the normal mode. Going from normal to mini, then to the break
            // screen and back to normal therefore still restores the bounds from before mini.
            m_savedBounds = m_window->bounds();
            break;
        case DesktopMode::mini:
            m_shape.clearClip();
            m_shape.clearBackground();
            m_window->setSkipTaskbar(false);
            break;
        case DesktopMode::breakScreen:
            m_window->setFullScreen(false);
            break;
    }
    switch (mode) {
        case DesktopMode::breakScreen:
            // Needed when coming from mini, which leaves the window frameless and of fixed size.
            m_window->setFrameless(false);
            m_window->setResizable(true);
            m_window->setAlwaysOnTop(true);
            m_window->setFullScreen(true);
            break;
        case DesktopMode::mini:
            m_window->setFrameless(true);
            m_window->setShadow(false);
            m_window->setTransparentBackground(true);
            m_window->setResizable(false);
            m_window->setAlwaysOnTop(true);
            m_window->setSkipTaskbar(true);
            shapeBubble();
            // Shown here because setMode skips show() for mini; show() would also give the bubble
            // the focus.
            m_window->show(false);
            break;
        case DesktopMode::normal:
            m_window->setAlwaysOnTop(false);
            m_window->setFrameless(false);
            m_window->setResizable(true);
            // Replaces the small minimum that shapeBubble left behind.
            m_window->setMinimumSize(kMinimumWindow);
            if (m_savedBounds) m_window->setBounds(*m_savedBounds);
            break;
    }
    return true;
}

QCoro::Task<> NativeDesktopHost::setMode(DesktopMode mode) {
    if (!switchTo(mode)) co_return;
    if (mode != DesktopMode::mini) co_await show();
}

// Like setMode for the normal mode, but minimises where that would show and focus the window. If
// the mode is already normal, it does nothing, not even minimise.
QCoro::Task<> NativeDesktopHost::setNormalMinimised() {
    if (!switchTo(DesktopMode::normal)) co_return;
    m_window->minimise();
}

QCoro::Task<> NativeDesktopHost::setBubble(BubbleCorner corner, double diameter) {
    const bool changed = std::isnan(diameter) || diameter != m_diameter || corner != m_corner;
    m_corner = corner;
    m_diameter = diameter;
    // In the other modes the new values are only stored, and shapeBubble uses them at the next
    // switch to mini.
    if (changed && m_mode == DesktopMode::mini) shapeBubble();
    co_return;
}

void NativeDesktopHost::applyTray(const TrayView& view) {
    m_tray->setToolTip(trayTooltip(view.tooltip));
    std::vector<platform::TrayMenuItem> items;
    for (const auto& entry : view.items) {
        platform::TrayMenuItem item;
        // An empty entry stands for a separator, and an entry without an action becomes a disabled
        // line of text.
        if (!entry) {
            item.separator = true;
            item.enabled = false;
        } else {
            item.label = entry->label;
            item.enabled = entry->action.has_value();
            if (entry->action) {
                const auto name = nameOf(*entry->action);
                item.key = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
            }
        }
        // An item that stays what it was (the same action at the same place; a new
        // clock line each second) keeps its id: a click on a menu shown a moment ago
        // still finds it, and the menu itself is left as it is.
        const size_t at = items.size();
        // The label is left out of the comparison, so a changed clock text keeps its id. Items are
        // compared by place: one inserted in the middle shifts those after it, and each that then
        // differs from the old item at its place gets a new id.
        const bool same = at < m_menu.size() && m_menu[at].separator == item.separator &&
                          m_menu[at].key == item.key && m_menu[at].enabled == item.enabled;
        item.id = same ? m_menu[at].id : m_tray->newItemId();
        items.push_back(std::move(item));
    }
    if (items == m_menu) return;
    // The next call compares against this copy and onTrayItem looks clicks up in it, so it must
    // hold the same ids as the menu shown.
    m_menu = items;
    m_tray->setMenu(items);
}

QCoro::Task<> NativeDesktopHost::setTray(TrayView view) {
    if (!m_ready) {
        m_pendingTray = std::move(view);
        co_return;
    }
    applyTray(view);
}

QCoro::Task<> NativeDesktopHost::showMenu() {
    m_tray->popUpMenu();
    co_return;
}

QCoro::Task<> NativeDesktopHost::startDragging() {
    m_window->startDragging();
    co_return;
}

QCoro::Task<std::vector<HotkeyAction>> NativeDesktopHost::setHotkeys(
    std::map<HotkeyAction, Hotkey> hotkeys, std::function<void(HotkeyAction)> onPressed) {
    // The old keys are given up first, so a combination that is kept does not clash with its own
    // earlier registration. An empty map just clears them all.
    m_hotkeys->unregisterAll();
    std::vector<HotkeyAction> failed;
    for (const auto& [action, hotkey] : hotkeys) {
        const auto keysym = keysymOf(hotkey.key());
        // A key without a keysym is skipped and does not appear among the failed ones.
        if (!keysym) continue;
        std::vector<platform::HotkeyModifier> modifiers;
        for (const auto& word : hotkey.modifiers()) modifiers.push_back(modifierOf(word));
        // The press callback outlives this coroutine and its map, so it holds copies of the action
        // and of onPressed.
        const HotkeyAction a = action;
        if (!m_hotkeys->registerKey(*keysym, modifiers, [onPressed, a] {
                if (onPressed) onPressed(a);
            })) {
            failed.push_back(action);
        }
    }
    co_return failed;
}

QCoro::Task<> NativeDesktopHost::setStartAtLogin(bool enabled) {
    // A packaged program without a channel falls through to the start-up entry below.
    if (isPackaged() && m_login.channel) {
        co_await setPackagedStartAtLogin(*m_login.channel, enabled, m_login.debug);
        co_return;
    }
    // As with any start-up entry, a failure to write or delete it is not reported.
    const QString folder = m_login.folder();
    if (enabled) {
        writeAutostartEntry(folder, m_login.program());
    } else {
        removeAutostartEntry(folder);
    }
}

bool NativeDesktopHost::hasTray() const {
    return m_tray->available();
}

// The hot keys and the tray go first, so neither can call for a window that is gone. Closing is
// allowed again before the window is destroyed.
QCoro::Task<> NativeDesktopHost::quit() {
    m_hotkeys->unregisterAll();
    m_tray->destroy();
    m_window->setPreventClose(false);
    m_window->destroy();
    co_return;
}

}  // namespace quill::desktop
