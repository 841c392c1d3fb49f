#pragma once

#include "features_support.h"
#include "l10n/l10n.h"
#include "l10n/texts_entry.h"
#include "platform/consumer.h"
#include "platform/wait_task.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/input.h"
#include "ui/kit_texts.h"
#include "ui/label.h"
#include "ui/pressable.h"
#include "util/format.h"

#include <QApplication>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace featuretest {

// The update of the language setting to `language`; wait for it.
inline auto changeLanguage(quill::platform::ProviderContainer& container, std::string language) {
    quill::state::SettingsNotifier::Change change = [language](const quill::state::AppSettings& s) {
        quill::state::AppSettings next = s;
        next.language = language;
        return next;
    };
    return container.read(quill::state::settingsProvider.notifier()).update(change);
}

// The English texts of the catalogue that read otherwise in `other` (and are no
// text of `other` either), so that seeing one after a change of language means a
// part of the page was not re-texted.
inline QSet<QString> englishOnly(const quill::l10n::AppLocalizations& en,
                                 const quill::l10n::AppLocalizations& other) {
    QSet<QString> theirs;
    for (size_t i = 0; i < quill::l10n::AppLocalizations::getterKeys().size(); ++i)
        theirs.insert(other.getterText(i));
    QSet<QString> out;
    for (size_t i = 0; i < quill::l10n::AppLocalizations::getterKeys().size(); ++i) {
        const QString text = en.getterText(i);
        if (!text.isEmpty() && !theirs.contains(text)) out.insert(text);
    }
    return out;
}

// Every text `root` shows: its labels, its pills and the names its controls give.
inline QStringList everyShownText(QWidget* root) {
    QStringList out;
    for (auto* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root)) continue;
        if (auto* label = qobject_cast<quill::ui::KitLabel*>(widget)) out << label->text();
        if (auto* pill = qobject_cast<quill::ui::Pill*>(widget)) out << pill->label();
        out << widget->accessibleName().split(QLatin1Char('\n'));
    }
    return out;
}

// The control of `root` that a person knows by `name`: the first shown one whose
// accessible name (a button's label, a row's semantic label) is `name`; null when
// none is shown. `W` narrows the kind of control (a pressable by default).
template <class W = quill::ui::Pressable>
W* shownControl(QWidget* root, const QString& name) {
    for (auto* widget : root->findChildren<W*>()) {
        if (widget->isVisibleTo(root) && widget->accessibleName() == name) return widget;
    }
    return nullptr;
}

// The day `date` of a date picker shown under `root`, found as a screen reader
// finds it (by the date written out); null when the month on show does not hold it.
inline quill::ui::Pressable* shownDay(QWidget* root, QDate date) {
    return shownControl(root, quill::util::fmtDate(QDateTime(date, QTime(12, 0))));
}

// Checks that the date picker shown under `root`, opened on the month of `first`,
// lets a person pick the days from `first` to `last` and none around them: the
// day before `first` and the day after `last` take no tap (or their month cannot
// be reached by the arrows), as a person finds it by going month to month with
// the arrows. Leaves the picker on the month of `last`.
inline void expectPickableDays(QWidget* root, const quill::l10n::AppLocalizations& texts,
                               QDate first, QDate last) {
    auto* previous = shownControl(root, texts.historyPrevMonth());
    auto* next = shownControl(root, texts.historyNextMonth());
    ASSERT_TRUE(previous && next);
    auto* day = shownDay(root, first);
    ASSERT_NE(day, nullptr) << "opens on the month of the first day";
    EXPECT_TRUE(day->isTapEnabled());
    const QDate before = first.addDays(-1);
    if (before.month() == first.month()) {
        ASSERT_NE(shownDay(root, before), nullptr);
        EXPECT_FALSE(shownDay(root, before)->isTapEnabled());
    }
    EXPECT_FALSE(previous->isTapEnabled()) << "no month before the first day's";
    for (int months = 0; months < 240 && !shownDay(root, last); ++months) {
        ASSERT_TRUE(next->isTapEnabled()) << "the last day's month is reached";
        next->activate();
        settle();  // the month's days show on the next turn of the event loop
        next = shownControl(root, texts.historyNextMonth());
        ASSERT_NE(next, nullptr);
    }
    day = shownDay(root, last);
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(day->isTapEnabled());
    const QDate after = last.addDays(1);
    if (after.month() == last.month()) {
        ASSERT_NE(shownDay(root, after), nullptr);
        EXPECT_FALSE(shownDay(root, after)->isTapEnabled());
    }
    EXPECT_FALSE(next->isTapEnabled()) << "no month after the last day's";
}

// The widgets of kind `W` that `root` shows (rows, switches, cards), in the order
// it holds them.
template <class W>
QList<W*> shownWidgets(QWidget* root) {
    QList<W*> out;
    for (auto* widget : root->findChildren<W*>()) {
        if (widget->isVisibleTo(root)) out << widget;
    }
    return out;
}

// The first shown part of kind `W` of `root` (a card or a view a person sees as
// one thing and that names itself by what it shows); null when none is shown.
template <class W>
W* shownPart(QWidget* root) {
    return shownWidgets<W>(root).value(0, nullptr);
}

// The newest sheet open over `context`'s window; null when none is open.
inline QWidget* openSheet(QWidget* context) {
    QWidget* out = nullptr;
    for (auto* sheet : context->window()->findChildren<QWidget*>(
             QStringLiteral("quillSheetOverlay"), Qt::FindDirectChildrenOnly)) {
        if (sheet->isVisible()) out = sheet;
    }
    return out;
}

// The pills `root` shows under the field a person knows by its label `label`, in
// the order they show; empty when no such field is shown.
inline QList<quill::ui::Pill*> fieldPills(QWidget* root, const QString& label) {
    for (auto* field : root->findChildren<quill::ui::Field*>()) {
        if (!field->isVisibleTo(root)) continue;
        auto* title = field->findChild<quill::ui::KitLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (!title || title->text() != label) continue;
        QList<quill::ui::Pill*> out;
        for (auto* pill : field->findChildren<quill::ui::Pill*>())
            if (pill->isVisibleTo(root)) out << pill;
        return out;
    }
    return {};
}

// The text field of `root` a person knows by the label of its field; null when
// none is shown.
inline quill::ui::FocusInput* shownInput(QWidget* root, const QString& label) {
    for (auto* input : root->findChildren<quill::ui::FocusInput*>()) {
        if (input->isVisibleTo(root) && input->editor()->accessibleName() == label) return input;
    }
    return nullptr;
}

// What `root` shows after the language setting changed to `language` while the
// process catalogue (l10n::current()) stayed as it was: everything shown, and what
// of it only the old catalogue has, which means a part of the page still reads the
// process catalogue instead of the texts it watches. The kit's own "Back" comes
// from the process catalogue by design and is left out.
struct Retexted {
    std::shared_ptr<const quill::l10n::AppLocalizations> texts;  // the new catalogue
    QStringList shown;
    QStringList stale;
};

inline Retexted changeLanguageAndLook(quill::platform::ProviderContainer& container, QWidget* root,
                                      std::string language) {
    const auto before = container.read(quill::l10n::textsProvider);
    quill::platform::waitTask(changeLanguage(container, language));
    settle();
    Retexted out;
    out.texts = container.read(quill::l10n::textsProvider);
    EXPECT_EQ(out.texts->localeName().toStdString(), language);
    EXPECT_EQ(quill::l10n::current()->localeName(), before->localeName())
        << "the process catalogue stays, so a read of it shows";
    QSet<QString> old = englishOnly(*before, *out.texts);
    old.remove(quill::ui::kit_text::back());
    out.shown = everyShownText(root);
    for (const QString& text : out.shown)
        if (old.contains(text)) out.stale << text;
    return out;
}

}  // namespace featuretest

// Changes the program's language as a person does on the language screen, with
// the process catalogue (l10n::current()) following the setting as the app's root
// makes it follow. Made before the screen under test, so the catalogue has changed
// when the screen hears of the new language; English is back when it goes.
namespace featuretest {

class LanguageSwitch {
public:
    explicit LanguageSwitch(quill::platform::ProviderContainer& container)
        : m_container(container), m_owner(std::make_unique<QObject>()) {
        quill::platform::Consumer::attach(container, m_owner.get(), [](quill::platform::Ref& ref) {
            quill::l10n::setCurrent(ref.watch(quill::l10n::textsProvider));
        });
    }
    ~LanguageSwitch() {
        m_owner.reset();
        quill::l10n::setCurrent(quill::l10n::lookupAppLocalizations({QStringLiteral("en"), {}}));
    }

    // The update of the setting; wait for it.
    auto to(std::string language) { return changeLanguage(m_container, std::move(language)); }

private:
    quill::platform::ProviderContainer& m_container;
    std::unique_ptr<QObject> m_owner;
};

// The texts that `root` shows now: its labels and the labels of its buttons.
inline QStringList shownTexts(QWidget* root) {
    QStringList out;
    for (auto* label : root->findChildren<quill::ui::KitLabel*>()) {
        if (label->isVisibleTo(root)) out << label->text();
    }
    for (auto* button : root->findChildren<quill::ui::PrimaryButton*>()) {
        if (button->isVisibleTo(root)) out << button->label();
    }
    return out;
}

// Where a key goes: the control that has the keyboard focus or, with none
// focused, the window, as the desktop sends it. Null when no window is active.
inline QWidget* keyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : QApplication::activeWindow();
}

// The text a key event of `key` carries.
inline QString keyText(int key) {
    return key == Qt::Key_Space    ? QStringLiteral(" ")
           : key == Qt::Key_Return ? QStringLiteral("\r")
                                   : QString();
}

// Presses `key` on the control that has the keyboard focus (Tab, Shift+Tab with
// Qt::Key_Backtab, Space, Return, Escape); false when no window is active.
inline bool pressKey(int key) {
    QWidget* focus = keyTarget();
    if (!focus) return false;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText(key));
    QApplication::sendEvent(focus, &press);
    return true;
}

// Tabs from the focused control until `reached` says yes, at most `limit` times.
template <class Reached>
bool tabUntil(Reached reached, int limit = 40) {
    for (int i = 0; i < limit; ++i) {
        if (!pressKey(Qt::Key_Tab)) return false;
        QCoreApplication::processEvents();
        if (reached(QApplication::focusWidget())) return true;
    }
    return false;
}

}  // namespace featuretest
