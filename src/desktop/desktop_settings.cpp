/*
 * Builds the desktop's settings widgets from provider values and writes each edit back through the
 * settings notifier. Data runs in a circle: a consumer callback watches texts, settings and, where
 * shortcuts are listed, the refused ones, clears its column and builds new rows; a row's handler
 * stores one changed field, and the new settings run the callback again. Choosing a shortcut takes
 * a longer way: its row launches pickHotkey(), which waits for a HotkeySheet to close with a
 * stored string and then writes it. Row handlers hold guarded pointers to their widgets, because a
 * rebuild or a closed page can delete those first.
 */
#include "desktop/desktop_settings.h"

#include "desktop/desktop_shell.h"
#include "desktop/key_cap.h"
#include "desktop/update_check.h"
#include "features/common/layout_helpers.h"
#include "features/common/page_column.h"
#include "features/common/screen_actions.h"
#include "features/common/shared_views.h"
#include "features/common/texts_follow.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "platform/router.h"
#include "platform/router_view.h"
#include "state/settings_notifier.h"
#include "theme/focus_context.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/rows.h"
#include "ui/sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace quill::desktop {

namespace {

using Change = std::function<void(state::AppSettings&)>;

// Writes one field at once; a failure shows over `context`.
void change(platform::ProviderContainer& container, QWidget* context, Change edit) {
    // The settings are copied whole and `edit` touches just its own field of the copy, so the
    // other fields keep the values they have at the time of the write. `edit` is captured by value
    // because the update can still be running when change() has returned.
    features::common::launch(context, container.read(state::settingsProvider.notifier())
                                          .update([edit](const state::AppSettings& s) {
                                              state::AppSettings next = s;
                                              edit(next);
                                              return next;
                                          }));
}

// Deletes the children of `host`'s layout (a rebuild); widgets go later.
QVBoxLayout* resetColumn(QWidget* host) {
    // The layout is kept from one rebuild to the next, since Qt refuses a second layout on a
    // widget that already has one. The first call finds none and makes one with a spacing of 8.
    auto* column = qobject_cast<QVBoxLayout*>(host->layout());
    if (!column) {
        column = ui::columnLayout(host, 8);
    }
    features::common::clearLayout(column);
    return column;
}

bool failed(const std::vector<HotkeyAction>& refused, HotkeyAction action) {
    return std::find(refused.begin(), refused.end(), action) != refused.end();
}

// The start and pause rows: label and stored shortcut, and a problem line when the
// system refused the shortcut at the last registration.
QList<QWidget*> shortcutRows(platform::ProviderContainer& container, QWidget* context,
                             const l10n::AppLocalizations& texts,
                             const state::AppSettings& settings,
                             const std::vector<HotkeyAction>& refused, bool icons) {
    // The two rows come in a fixed order, start before pause. The settings page passes `icons` as
    // true; the shortcuts list passes false and gets the same rows without the keyboard icon.
    QList<QWidget*> rows;
    for (HotkeyAction action : {HotkeyAction::start, HotkeyAction::pause}) {
        const std::string& stored =
            action == HotkeyAction::start ? settings.hotkeyStart : settings.hotkeyPause;
        const auto key = Hotkey::parse(stored);
        // Three things must hold for the problem line: shortcuts are switched on, the stored text
        // parses, and the last registration refused this action. A leftover refusal therefore
        // stays hidden once shortcuts are off, and a stored text that does not parse shows as "not
        // set" without a problem.
        const bool refusedNow = settings.hotkeys && key && failed(refused, action);
        std::optional<QString> subtitle;
        if (refusedNow) subtitle = texts.hotkeyHeldElsewhere();
        platform::ProviderContainer* c = &container;
        // The tap comes long after this function has returned, so the container is captured as a
        // plain pointer and must outlive the row, while the context is guarded and a tap after its
        // deletion does nothing.
        QPointer<QWidget> where(context);
        auto* row = new ui::NavRow(
            icons ? std::optional(ui::FocusIcons::keyboard) : std::nullopt, labelOf(action, texts),
            subtitle, key ? key->label() : texts.desktopNotSet(), [c, where, action] {
                if (where) features::common::launch(where, pickHotkey(where, *c, action));
            });
        // Puts the refusal on the row as a dynamic property too, so it can be read from the widget
        // without comparing translated text.
        row->setProperty("hotkeyProblem", refusedNow);
        rows << row;
    }
    return rows;
}

// Shared by the settings page and the shortcuts list. A tap only writes the `hotkeys` field; the
// rebuild that follows the stored change is what adds or removes the shortcut rows below the
// switch.
QWidget* hotkeysToggle(platform::ProviderContainer& container, QWidget* context,
                       const l10n::AppLocalizations& texts, bool on) {
    platform::ProviderContainer* c = &container;
    QPointer<QWidget> where(context);
    return new ui::ToggleRow(texts.desktopShortcutsAnyApp(), texts.desktopShortcutsAnyAppCaption(),
                             on, [c, where](bool value) {
                                 if (where)
                                     change(*c, where, [value](auto& s) { s.hotkeys = value; });
                             });
}

// A label beside its key cap, read as one item.
QWidget* keyRow(const l10n::AppLocalizations& texts, const QString& label, const QString& key) {
    // The fourth argument of the row joins label and key into one sentence, which is what makes
    // the two widgets read as a single item.
    auto* title = new ui::KitLabel(label, theme::FocusType::body(), &theme::Palette::ink);
    auto* row = new ui::ListRow({title, new KeyCap(key)}, {}, std::nullopt,
                                texts.shortcutsWithKey(label, key));
    // The title, the first item, takes all the spare width, which pushes the key cap to the far
    // end; the caps of several rows then line up.
    row->row()->setStretch(0, 1);
    return row;
}

}  // namespace

// An empty result has two causes that callers cannot tell apart: the settings have not loaded, or
// the stored text does not parse as a shortcut.
std::optional<Hotkey> hotkeyOf(platform::ProviderContainer& container, HotkeyAction action) {
    const state::AppSettingsPtr s = container.read(state::settingsProvider);
    if (!s) return std::nullopt;
    return Hotkey::parse(action == HotkeyAction::start ? s->hotkeyStart : s->hotkeyPause);
}

DesktopSettings::DesktopSettings(platform::ProviderContainer& container,
                                 std::function<void()> openBubbleSettings, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DesktopSettings"));
    platform::ProviderContainer* c = &container;
    // All three values are watched before the early return, so the callback is tied to each of
    // them even while the settings are null. In that case the column is left as it is, and the
    // rows appear when the settings arrive.
    platform::Consumer::attach(container, this, [this, c, openBubbleSettings](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
        const std::vector<HotkeyAction> refused = ref.watch(failedHotkeysProvider);
        if (!settings) return;
        QVBoxLayout* column = resetColumn(this);
        QPointer<QWidget> self(this);
        column->addWidget(new ui::SectionLabel(texts->youThisComputer()));
        auto* bubble =
            new ui::NavRow(ui::FocusIcons::pip, texts->desktopBubble(),
                           texts->desktopBubbleRowCaption(), std::nullopt, [openBubbleSettings] {
                               if (openBubbleSettings) openBubbleSettings();
                           });
        // Without a tray the program starts minimised in the task bar: say so.
        const auto host = c->read(desktopHostProvider);
        // The host may be null, and then the ordinary caption is used; the other one needs a host
        // that reports having no tray. The host is read rather than watched, so a change of host
        // alone does not rebuild the page.
        const QString loginCaption = host && !host->hasTray()
                                         ? texts->desktopStartAtLoginCaptionNoTray()
                                         : texts->desktopStartAtLoginCaption();
        auto* login = new ui::ToggleRow(
            texts->desktopStartAtLogin(), loginCaption, settings->startAtLogin, [c, self](bool v) {
                if (self) change(*c, self, [v](auto& s) { s.startAtLogin = v; });
            });
        auto* breaks =
            new ui::ToggleRow(texts->desktopBreakScreen(), texts->desktopBreakScreenCaption(),
                              settings->breakScreen, [c, self](bool v) {
                                  if (self) change(*c, self, [v](auto& s) { s.breakScreen = v; });
                              });
        column->addWidget(new ui::ListGroup({bubble, login, breaks}));
        column->addSpacing(8);
        column->addWidget(new ui::SectionLabel(texts->desktopShortcuts()));
        // The switch comes first and the "see all" row last, so the group is never empty. With
        // shortcuts on it has 1 + 2 + 1 = 4 rows, with shortcuts off 2.
        QList<QWidget*> rows{hotkeysToggle(*c, this, *texts, settings->hotkeys)};
        if (settings->hotkeys) rows << shortcutRows(*c, this, *texts, *settings, refused, true);
        rows << new ui::NavRow(std::nullopt, texts->shortcutsSeeAll(),
                               texts->shortcutsPressQuestion(), std::nullopt, [c, self] {
                                   if (self) showKeyboardShortcuts(*c, self);
                               });
        column->addWidget(new ui::ListGroup(rows));
    });
}

namespace {

// Splits its content between two consumers: one on the screen itself for the title bar and
// caption, one on `body` for the rows. A changed setting then rebuilds the rows alone and leaves
// the bar, with its back button, in place.
class BubbleSettings final : public QWidget {
public:
    BubbleSettings(platform::ProviderContainer& container, std::function<void()> onBack)
        : m_onBack(std::move(onBack)) {
        setObjectName(QStringLiteral("BubbleSettingsScreen"));
        auto* outer = ui::columnLayout(this, ui::kStyleSpacing);
        auto* body = new QWidget();
        // Read once here so that the bar and caption have their words at once. The same pointer is
        // kept to recognise a later change of language.
        m_texts = container.read(l10n::textsProvider);
        m_caption = new ui::KitLabel(m_texts->desktopBubbleCaption(), theme::FocusType::caption(),
                                     &theme::Palette::inkSoft);
        m_top = new ui::TopBar(m_texts->desktopBubble(), {}, m_onBack);
        outer->addWidget(new features::common::ScreenWithFooter(
            m_top, {features::common::pageColumn({m_caption, body}, 16)}));
        platform::ProviderContainer* c = &container;
        // The title and caption stay; a new language gives them its words.
        platform::Consumer::attach(container, this, [this](platform::Ref& ref) {
            const auto texts = ref.watch(l10n::textsProvider);
            // Compares the catalogue pointers, not their words. The first run finds the catalogue
            // the constructor has just used and stops here, so the bar is not built twice.
            if (texts == m_texts) return;
            m_texts = texts;
            // The bar gets its title on construction, so a new language means a new bar, while the
            // caption just takes new text. A widget created later joins Qt's focus chain at the
            // end, which is why the tab order is put right after the swap.
            features::common::swapWidget(m_top,
                                         new ui::TopBar(texts->desktopBubble(), {}, m_onBack));
            m_caption->setText(texts->desktopBubbleCaption());
            features::common::keepTabOrder(this);
        });
        platform::Consumer::attach(container, body, [body, c](platform::Ref& ref) {
            const auto texts = ref.watch(l10n::textsProvider);
            const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
            if (!settings) return;
            QVBoxLayout* column = resetColumn(body);
            QPointer<QWidget> where(body);
            // The order here must match the order of the three labels below, because the choice
            // row deals in positions only: position 2 is "large" on screen and BubbleSize::large
            // in this array.
            const std::array<BubbleSize, 3> sizes = {BubbleSize::small, BubbleSize::medium,
                                                     BubbleSize::large};
            // Stays at -1, meaning nothing is selected, if the stored size matches none of the
            // three.
            int selected = -1;
            for (int i = 0; i < 3; ++i)
                if (sizes[static_cast<size_t>(i)] == settings->bubbleSize) selected = i;
            auto* size =
                new ui::ChoiceRow(texts->desktopBubbleSize(),
                                  {texts->desktopBubbleSmall(), texts->desktopBubbleMedium(),
                                   texts->desktopBubbleLarge()},
                                  selected, [c, where, sizes](int i) {
                                      // The position is checked before it indexes the array, so a
                                      // report such as -1 for "no choice" writes nothing.
                                      if (!where || i < 0 || i > 2) return;
                                      const BubbleSize value = sizes[static_cast<size_t>(i)];
                                      change(*c, where, [value](auto& s) { s.bubbleSize = value; });
                                  });
            auto* minimise = new ui::ToggleRow(
                texts->desktopBubbleOnMinimize(), texts->desktopBubbleOnMinimizeCaption(),
                settings->bubbleOnMinimize, [c, where](bool v) {
                    if (where) change(*c, where, [v](auto& s) { s.bubbleOnMinimize = v; });
                });
            column->addWidget(new ui::ListGroup({size, minimise}));
        });
    }

private:
    std::function<void()> m_onBack;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    QPointer<QWidget> m_top;
    ui::KitLabel* m_caption = nullptr;
};

}  // namespace

QWidget* bubbleSettingsScreen(const platform::ScreenContext& ctx) {
    // The handler keeps the router's address and not `ctx`, which is only borrowed for this call.
    // The router itself must outlive the screen.
    platform::Router* router = &ctx.router;
    return new BubbleSettings(ctx.container, [router] { router->pop(); });
}

UpdateRow::UpdateRow(platform::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UpdateRow"));
    platform::Consumer::attach(container, this, [this](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const auto& update = ref.watch(updateProvider);
        // The column is emptied before the check, so an offer that has been withdrawn does not
        // linger in the hidden row.
        QVBoxLayout* column = resetColumn(this);
        // Two layers have to be filled: the provider must have a value at all, and that value must
        // hold an offer. While the check is loading, or when it found nothing newer, the row is
        // hidden and takes no space.
        const bool has = update.hasValue() && update.value().has_value();
        setVisible(has);
        if (!has) return;
        // Copied because `update` refers to the provider's current value, while the tap that uses
        // the offer comes later, when that value may have been replaced.
        const AppUpdate offer = *update.value();
        column->addWidget(new ui::ListGroup({new ui::NavRow(
            ui::FocusIcons::download, texts->desktopGetUpdate(offer.label()),
            texts->desktopGetUpdateCaption(), std::nullopt, [offer] { openUpdate(offer); })}));
    });
}

HotkeySheet::HotkeySheet(std::shared_ptr<const l10n::AppLocalizations> texts, HotkeyAction action,
                         std::optional<Hotkey> current, std::optional<Hotkey> other,
                         std::function<void(Hotkey)> done, QWidget* parent)
    : QWidget(parent),
      m_texts(std::move(texts)),
      m_action(action),
      m_current(std::move(current)),
      m_other(std::move(other)),
      m_done(std::move(done)) {
    setObjectName(QStringLiteral("HotkeySheet"));
    // The sheet itself has to be able to hold the focus, since the key presses it records arrive
    // at event() and not at a text field.
    setFocusPolicy(Qt::StrongFocus);
    const l10n::AppLocalizations& t = *m_texts;
    // Dereferenced without a check, so both literals must stay in a form that Hotkey::parse()
    // accepts.
    const Hotkey fallback =
        *Hotkey::parse(action == HotkeyAction::start ? "ctrl+alt+s" : "ctrl+alt+p");
    auto* shown = new ui::KitLabel(QString(), theme::FocusType::numeralMd(), &theme::Palette::ink);
    shown->setAlignment(Qt::AlignHCenter);
    auto* problem =
        new ui::KitLabel(QString(), theme::FocusType::caption(), &theme::Palette::error);
    problem->setAlignment(Qt::AlignHCenter);
    QPointer<HotkeySheet> self(this);
    auto* useIt = new ui::PrimaryButton(t.desktopUseIt(), [self] {
        if (self && self->m_pressed && !self->m_problem && self->m_done)
            self->m_done(*self->m_pressed);
    });
    // Answers with the default straight away; neither a pressed shortcut nor its problem has a say
    // in it. The default is not compared with the other action's shortcut here.
    auto* back = new ui::QuietButton(t.desktopBackTo(fallback.label()), [self, fallback] {
        if (self && self->m_done) self->m_done(fallback);
    });
    back->setExpand(true);
    m_shown = shown;
    m_problemLabel = problem;
    m_useIt = useIt;
    m_backTo = back;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    column->addWidget(new ui::SheetTitle(labelOf(action, t), t.desktopPressShortcut()));
    column->addWidget(shown);
    column->addWidget(problem);
    column->addWidget(useIt);
    column->addWidget(back);
    // Comes last because refresh() writes to the labels and the button through the members set
    // above. It also gives "Use it" its first real state: nothing is pressed yet, so its handler
    // is empty.
    refresh();
}

QString HotkeySheet::shownText() const {
    // A pressed shortcut hides the stored one even when it has a problem, so the person sees what
    // the problem line refers to. With neither, the ellipsis stands in as a prompt.
    const auto& shown = m_pressed ? m_pressed : m_current;
    return shown ? shown->label() : QStringLiteral("…");
}

// Brings the widgets in line with `m_pressed` and `m_problem`; whoever changes either must call it
// afterwards. The static casts rely on the constructor having created exactly these types, as the
// members are declared as plain QWidget pointers.
void HotkeySheet::refresh() {
    static_cast<ui::KitLabel*>(m_shown)->setText(shownText());
    static_cast<ui::KitLabel*>(m_problemLabel)->setVisible(m_problem.has_value());
    if (m_problem) static_cast<ui::KitLabel*>(m_problemLabel)->setText(*m_problem);
    // The handler exists only while there is a pressed shortcut without a problem, which is what
    // makes the dereference inside it valid. Otherwise an empty function takes the earlier one's
    // place.
    static_cast<ui::PrimaryButton*>(m_useIt)->setOnTap(m_pressed && !m_problem
                                                           ? std::function<void()>([this] {
                                                                 if (m_done) m_done(*m_pressed);
                                                             })
                                                           : std::function<void()>());
}

void HotkeySheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends key presses to the focus widget first, so the sheet takes the focus whenever it is
    // shown and recording works without a click.
    setFocus(Qt::OtherFocusReason);
}

namespace {

// The key word of a key event, the unshifted key for a shifted one.
std::string keyWord(const QKeyEvent& e) {
    // Letters, digits and function keys are worked out from their distance to the first of their
    // range: Key_C is 2 after Key_A and gives "c", Key_F5 is 4 after Key_F1 and gives "f5". A key
    // outside the ranges and the table below gives an empty word.
    const int k = e.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return std::string(1, static_cast<char>('a' + (k - Qt::Key_A)));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return std::string(1, static_cast<char>('0' + (k - Qt::Key_0)));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return "f" + std::to_string(k - Qt::Key_F1 + 1);
    // Shift turns the digits into symbols; the key underneath is what is stored.
    static const std::pair<int, char> shifted[] = {
        {Qt::Key_Exclam, '1'},    {Qt::Key_At, '2'},       {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'},    {Qt::Key_Percent, '5'},  {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'}};
    // The pairs are those of a US keyboard: Shift+3 arrives as Key_NumberSign and is stored as
    // "3", with Shift passed on separately as a modifier.
    for (const auto& [key, digit] : shifted)
        if (k == key) return std::string(1, digit);
    return {};
}

}  // namespace

bool HotkeySheet::event(QEvent* event) {
    // Qt asks with this event before it triggers a matching shortcut. Accepting it makes the
    // combination come back as an ordinary key press, so one that is already in use in the window
    // can still be recorded.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::event(event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers m = key->modifiers();
    // Super is the "Win" modifier here.
    if (auto hotkey = Hotkey::fromPress(m & Qt::AltModifier, m & Qt::ControlModifier, keyWord(*key),
                                        m & Qt::ShiftModifier, m & Qt::MetaModifier)) {
        // The latest press replaces the one before, together with its problem, which is worked out
        // afresh against the other action's shortcut. A press that fromPress() turns down leaves
        // both as they were.
        m_pressed = hotkey;
        m_problem = hotkeyProblem(*hotkey, m_other, *m_texts);
        refresh();
    }
    // Key presses end here and do not reach QWidget::event(), so Tab does not move the focus and
    // the parents do not see the keys while the sheet holds the focus.
    event->accept();
    return true;
}

QCoro::Task<> pickHotkey(QWidget* context, platform::ProviderContainer& container,
                         HotkeyAction action) {
    const HotkeyAction other =
        action == HotkeyAction::start ? HotkeyAction::pause : HotkeyAction::start;
    // Both shortcuts are read before the sheet opens and stay fixed while it is shown; the problem
    // check compares with this value of the other shortcut.
    auto current = hotkeyOf(container, action);
    auto otherKey = hotkeyOf(container, other);
    const auto texts = container.read(l10n::textsProvider);
    // Made before the wait: this compiler destroys a temporary inside a co_await
    // expression twice.
    const ui::SheetBuilder build = [texts, action, current,
                                    otherKey](const ui::SheetHandle& handle) -> QWidget* {
        return new HotkeySheet(texts, action, current, otherKey,
                               [handle](Hotkey key) { handle.close(key.stored()); });
    };
    auto chosen = co_await ui::awaitFocusSheet<std::string>(context, build);
    // No answer means the sheet was closed without a choice, and the stored shortcut stays.
    if (!chosen) co_return;
    const std::string stored = *chosen;
    // The edit starts from the settings handed to it at the time of the write, not from those read
    // before the wait, so a field changed while the sheet was open is kept. The container is used
    // again after the wait and must still exist then.
    const state::SettingsNotifier::Change change = [action, stored](const state::AppSettings& s) {
        state::AppSettings next = s;
        if (action == HotkeyAction::start)
            next.hotkeyStart = stored;
        else
            next.hotkeyPause = stored;
        return next;
    };
    co_await container.read(state::settingsProvider.notifier()).update(change);
}

QWidget* keyboardShortcutsContent(platform::ProviderContainer& container,
                                  std::function<void()> close) {
    const auto texts = container.read(l10n::textsProvider);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("KeyboardShortcutsSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);
    column->addWidget(new ui::SheetTitle(texts->desktopShortcuts()));
    column->addWidget(new ui::SectionLabel(texts->shortcutsInThisWindow()));
    column->addWidget(new ui::ListGroup(
        {keyRow(*texts, texts->hotkeyPauseResume(), QStringLiteral("Space")),
         keyRow(*texts, texts->shortcutsCloseBreakScreen(), texts->shortcutsEscTwice()),
         keyRow(*texts, texts->shortcutsShowList(), QStringLiteral("?"))},
        true));
    column->addWidget(new ui::SectionLabel(texts->shortcutsFromAnyApp()));
    auto* anyApp = new QWidget();
    column->addWidget(anyApp);
    platform::ProviderContainer* c = &container;
    // This block has its own consumer, so switching the shortcuts on or off in the open list
    // rebuilds these rows only and leaves the headings, the fixed rows above and the closing
    // button alone.
    platform::Consumer::attach(container, anyApp, [anyApp, c](platform::Ref& ref) {
        const auto texts = ref.watch(l10n::textsProvider);
        const state::AppSettingsPtr settings = ref.watch(state::settingsProvider);
        const std::vector<HotkeyAction> refused = ref.watch(failedHotkeysProvider);
        if (!settings) return;
        QVBoxLayout* inner = resetColumn(anyApp);
        QList<QWidget*> rows{hotkeysToggle(*c, anyApp, *texts, settings->hotkeys)};
        if (settings->hotkeys) rows << shortcutRows(*c, anyApp, *texts, *settings, refused, false);
        inner->addWidget(new ui::ListGroup(rows, true));
    });
    auto* gotIt = new ui::QuietButton(texts->infoGotIt(), std::move(close));
    gotIt->setExpand(true);
    column->addWidget(gotIt);
    return content;
}

void showKeyboardShortcuts(platform::ProviderContainer& container, QWidget* context) {
    // Callers may pass a null context, for example from a widget that has gone; nothing opens
    // then.
    if (!context) return;
    platform::ProviderContainer* c = &container;
    ui::showFocusSheetAny(context,
                          [c](const ui::SheetHandle& handle) {
                              return keyboardShortcutsContent(*c, [handle] { handle.dismiss(); });
                          },
                          {});
}

}  // namespace quill::desktop
