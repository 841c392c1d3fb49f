/*
 * Draws the task lock screen and carries out its actions. A watch on the texts, the account and
 * the lock state feeds rebuild(), which replaces the whole body, while the two passphrase fields
 * are moved from body to body. choose(), unlockHere() and stopLocking() each wrap their work in an
 * action and pass it to run(). runNow() then holds m_busy while the action is awaited, and ends
 * with a failure message, a toast with the text the action returned, or cleared fields and an
 * invalidated lock state.
 */
#include "features/tasks/task_lock_screen.h"

#include "cloud/account_notifier.h"
#include "features/common/cloud_failure.h"
#include "features/common/kept_place.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/signed_out_note.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "theme/tokens.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/input_submit.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace quill::features::tasks {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// The shortest passphrase taken, in characters.
constexpr int kMinPassphrase = 8;

// Adds space above the child only. The layout makes the box the child's parent, so the child is
// deleted with the box.
QWidget* spaced(int top, QWidget* child) {
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    column->addWidget(child);
    return box;
}

// The UTF-8 bytes of a field's text, exactly as typed.
std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

// The layout and both fields are made before the watch, because its callback ends in rebuild(),
// which needs all three. The fields start hidden, as the signed-out, loading and offline forms
// have no place for them.
TaskLockScreen::TaskLockScreen(platform::ProviderContainer& container,
                               common::Navigation navigation, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    m_layout = ui::columnLayout(this);
    m_first = new ui::FocusInput({.obscure = true}, {}, this);
    m_second = new ui::FocusInput({.obscure = true}, {}, this);
    m_first->hide();
    m_second->hide();
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        m_signedIn = ref.watch(cloud::accountProvider).has_value();
        // Comes last, since the rebuild it starts reads m_texts and m_signedIn.
        showState(ref.watch(cloud::taskLockStateProvider));
    });
}

// The watch's callback captures this, so it is ended first, before any member or child widget it
// would touch is gone.
TaskLockScreen::~TaskLockScreen() {
    m_watch.reset();
}

// Keeps a copy of the state, so that runNow() can draw the form again when only m_busy has
// changed.
void TaskLockScreen::showState(const platform::AsyncValue<cloud::TaskLockState>& state) {
    m_state = state;
    rebuild();
}

// Picks one of six forms: 0 signed out, 1 no lock, 2 locked with the key on this device, 3 locked
// without it, 4 failed to load, 5 loading. Being signed out outranks the rest, and a value
// outranks an error. Called by the watch and, around an action, by runNow().
void TaskLockScreen::rebuild() {
    const auto& texts = m_texts;
    // The same form built again keeps the keyboard's place and the scroll.
    const int form = !m_signedIn          ? 0
                     : m_state.hasValue() ? (!m_state.value().lock       ? 1
                                             : m_state.value().keyHeld() ? 2
                                                                         : 3)
                     : m_state.hasError() ? 4
                                          : 5;
    // Taken while the fields still sit in the old body. A change of form, such as 1 to 2 after the
    // first lock, starts with an empty place instead.
    const common::KeptPlace place =
        m_body && form == m_builtForm ? common::KeptPlace::of(m_body) : common::KeptPlace();
    m_builtForm = form;
    // The fields outlive the body they sit in.
    m_first->setParent(this);
    m_second->setParent(this);
    m_first->hide();
    m_second->hide();
    // A tap on a button in this body can lead here through run() and runNow(), so the body must
    // outlive the call: it is hidden now and deleted from the event loop.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // The old buttons live on until that deferred deletion, so the pointers are cleared by hand; a
    // form without these buttons then reports null.
    m_main = nullptr;
    m_stop = nullptr;

    QList<QWidget*> children;
    QList<QWidget*> footer;
    const bool settled = m_state.hasValue();
    bool focusFirst = false;
    if (!m_signedIn) {
        children.push_back(spaced(
            40, common::signedOutNote(m_container, m_navigation, texts->taskLockSignedOut())));
    } else if (!settled && !m_state.hasError()) {
        auto* ring = new ui::ProgressRing(24, 2);
        ring->setSemanticLabel(texts->accountLockTaskTitles());
        children.push_back(spaced(40, common::centred(ring)));
    } else if (!settled) {
        children.push_back(spaced(40, new ui::EmptyState(ui::FocusIcons::web, ui::FocusIcons::close,
                                                         texts->taskLockOfflineTitle(),
                                                         texts->taskLockOfflineBody(), {}, false)));
    } else {
        const cloud::TaskLockState& state = m_state.value();
        // Locked, but without the key here: one field and the unlock button. The second field
        // stays hidden with the screen as its parent.
        if (state.lock && !state.keyHeld()) {
            children.push_back(
                new ui::KitLabel(texts->taskLockNeedsKey(), type::body(), &Palette::inkSoft));
            children.push_back(new ui::Field(texts->taskLockPassphrase(), m_first));
            m_first->show();
            focusFirst = true;
            m_main =
                new ui::PrimaryButton(m_busy ? texts->taskLockChecking() : texts->taskLockUnlock(),
                                      [this] { unlockHere(); });
            footer.push_back(m_main);
        } else {
            // Setting and changing share this form; an existing lock changes the wording and adds
            // the stop button.
            const bool locked = state.lock.has_value();
            children.push_back(
                new ui::KitLabel(locked ? texts->taskLockOnText() : texts->taskLockOffText(),
                                 type::body(), &Palette::inkSoft));
            children.push_back(new ui::AlertBanner(texts->taskLockWarning(), ui::FocusIcons::lock));
            children.push_back(new ui::Field(
                locked ? texts->taskLockNewPassphrase() : texts->taskLockPassphrase(), m_first));
            children.push_back(new ui::Field(texts->taskLockSameAgain(), m_second));
            m_first->show();
            m_second->show();
            const QString label = m_busy   ? texts->taskLockLocking()
                                  : locked ? texts->taskLockChange()
                                           : texts->accountLockTaskTitles();
            m_main = new ui::PrimaryButton(
                label, [this] { choose(); }, ui::FocusIcons::lock);
            footer.push_back(m_main);
            if (locked) {
                m_stop = new ui::QuietButton(texts->taskLockStop(),
                                             [this] { common::launch(this, stopLocking()); });
                m_stop->setExpand(true);
                footer.push_back(m_stop);
            }
        }
    }
    // Empty handlers make the buttons idle during an action. run() and stopLocking() test m_busy
    // too.
    if (m_busy) {
        if (m_main) m_main->setOnTap({});
        if (m_stop) m_stop->setOnTap({});
    }
    // Enter in a passphrase field does what the form's main button does.
    QPointer<ui::PrimaryButton> main = m_main;
    // The fields outlive the button, hence the guarded pointer. In a form without a main button it
    // is null and Enter does nothing.
    const std::function<void()> submit = [main] {
        if (main) main->activate();
    };
    // Set again at each rebuild, because the handler holds the button made by this one.
    ui::setOnSubmit(m_first, submit);
    ui::setOnSubmit(m_second, submit);
    auto* body = new common::ScreenWithFooter(
        new ui::TopBar(texts->accountLockTaskTitles(), {}, [this] { m_navigation.back(); }),
        {common::pageColumn(children, 16)}, footer.isEmpty() ? nullptr : new ui::Footer(footer));
    m_body = body;
    m_layout->addWidget(body);
    place.restore(body);
    // Only the first unlock form of the screen's life takes the keyboard; later rebuilds leave it
    // where it is. The zero timer waits for the event loop, and having this as its context drops
    // it if the screen goes first.
    if (focusFirst && !m_focusedOnce) {
        m_focusedOnce = true;
        QPointer<ui::FocusInput> field(m_first);
        QTimer::singleShot(0, this, [field] {
            if (field && field->editor()) field->editor()->setFocus(Qt::OtherFocusReason);
        });
    }
}

// The action returns a text to show, or nothing on success. Length is checked before equality, so
// two different short entries report the length. toUcs4() counts code points: four emoji outside
// the basic plane are eight QChars but count as four, which is too short. The action captures
// copies and the container, not the screen, which may close while it runs.
void TaskLockScreen::choose() {
    const QString first = m_first->text();
    const QString second = m_second->text();
    auto container = &m_container;
    run([first, second, container, texts = m_texts]() -> QCoro::Task<std::optional<QString>> {
        // Characters as a person counts them; spaces count and nothing is trimmed.
        if (first.toUcs4().size() < kMinPassphrase)
            co_return texts->taskLockTooShort(kMinPassphrase);
        if (second != first) co_return texts->taskLockMismatch();
        const auto actions = container->read(cloud::taskLockActionsProvider);
        co_await actions->lock(utf8(first));
        co_return std::nullopt;
    });
}

// Does nothing unless the state on screen has a lock. The lock is copied, so the passphrase is
// tried against the one shown at the tap even if the state changes meanwhile.
void TaskLockScreen::unlockHere() {
    if (!m_state.hasValue() || !m_state.value().lock) return;
    const QString first = m_first->text();
    const cloud::TaskLock lock = *m_state.value().lock;
    auto container = &m_container;
    run([first, lock, container, texts = m_texts]() -> QCoro::Task<std::optional<QString>> {
        const auto actions = container->read(cloud::taskLockActionsProvider);
        // False becomes the wrong-passphrase text; an exception takes the failure path in
        // runNow().
        const bool opened = co_await actions->unlockWith(utf8(first), lock);
        if (!opened) co_return texts->taskLockWrong();
        co_return std::nullopt;
    });
}

// m_busy is not yet set while the sheet is open, so run() tests it again after the answer. The
// screen may also be gone by then, which is why self is checked before run() is called.
QCoro::Task<> TaskLockScreen::stopLocking() {
    if (m_busy) co_return;
    QPointer<TaskLockScreen> self(this);
    const auto texts = m_texts;
    const bool confirmed =
        co_await ui::awaitConfirmSheet(this, texts->taskLockStop(), texts->taskLockKeepLocked(),
                                       texts->taskLockStopTitle(), texts->taskLockStopBody(), true);
    if (!self || !confirmed) co_return;
    auto container = &m_container;
    run([container]() -> QCoro::Task<std::optional<QString>> {
        const auto actions = container->read(cloud::taskLockActionsProvider);
        co_await actions->stop();
        co_return std::nullopt;
    });
}

void TaskLockScreen::run(Action action) {
    if (m_busy) return;
    common::launch(this, runNow(std::move(action)));
}

// The flag is set before the first wait, so run() refuses a second action from then on. attempt()
// hands an exception back as answer.failure, so the lines after it run in that case too and m_busy
// is released.
QCoro::Task<> TaskLockScreen::runNow(Action action) {
    QPointer<TaskLockScreen> self(this);
    // The busy form's button takes no focus; the place comes back after the action.
    const common::KeptPlace before = common::KeptPlace::of(m_body);
    m_busy = true;
    rebuild();
    const platform::Attempt<std::optional<QString>> answer =
        co_await platform::attempt(std::move(action));
    if (!self) co_return;
    m_busy = false;
    const auto texts = m_container.read(l10n::textsProvider);
    if (answer.failure) {
        common::showCloudFailure(this, answer.failure, *texts, texts->taskLockOffline());
    } else if (*answer.value) {
        ui::showErrorToast(this, **answer.value, {}, ui::FocusIcons::lock);
    } else {
        // Reached only on success; after a failure or a returned text the entries stay for another
        // try. Invalidating the state lets the watch bring the new one.
        m_first->setText(QString());
        m_second->setText(QString());
        m_container.invalidate(cloud::taskLockStateProvider);
    }
    // m_busy is not part of what the watch follows, so the idle form has to be drawn here.
    rebuild();
    // Focus already inside the new body is left alone. With no focus widget isAncestorOf() gives
    // false, and the earlier place is restored.
    if (m_body && !m_body->isAncestorOf(window()->focusWidget())) before.restore(m_body);
}

QWidget* taskLockScreen(const platform::ScreenContext& ctx) {
    return new TaskLockScreen(ctx.container, common::routerNavigation(ctx.router));
}

}  // namespace quill::features::tasks
