/*
 * Checks the screen that locks task titles with a passphrase, from the typed fields to the lock on
 * the test server and the key in the device's store. What the server holds and what the key store
 * holds decide the page that opens: no lock, a lock whose key is needed, or a lock with its key
 * present. So tests arrange both before opening the screen, then type, tap or use keys. Key
 * derivation is slow, which is why results are polled under a long limit. A final suite gives the
 * screen answers it cannot use and expects the offline page.
 */
#include "features/tasks/task_lock_screen.h"

#include "cloud/task_key.h"
#include "features/account_fixture.h"
#include "key_checks.h"
#include "screen_checks.h"
#include "ui/input.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace quill;
using apitest::ScriptedReply;
using apitest::spinUntil;
using features::tasks::TaskLockScreen;

namespace {

constexpr int kDerivingMs = 30000;  // PBKDF2 on a busy machine; a guard, not a wait

class TaskLockScreenTest : public AccountFixture {
protected:
    // Comes before all else, since account.id selects the space in the server model where the
    // tests put their locks.
    void SetUp() override { account = signIn(); }

    // Arrange the lock and the key before calling this. Another call would destroy the first
    // screen and leave the reference it returned dangling.
    TaskLockScreen& open() {
        screen = std::make_unique<TaskLockScreen>(container(), navigation());
        screen->resize(460, 900);
        screen->show();
        featuretest::settle();
        return *screen;
    }
    bool waitForText(const QString& text, int limitMs = kDerivingMs) {
        return spinUntil([&] { return hasText(screen.get(), text); }, limitMs);
    }
    // Compares the full text with the toast shown at that moment, so some other toast does not end
    // the wait.
    bool waitForToast(const QString& text, int limitMs = kDerivingMs) {
        return spinUntil(
            [&] {
                featuretest::settle();
                return toastOver(screen.get()) == text;
            },
            limitMs);
    }
    // The passphrase field ("New passphrase" once locked) and "Same again", found
    // by their labels in the page's language once the page shows them; null when
    // they do not show.
    ui::FocusInput* firstField() {
        const auto texts = container().read(l10n::textsProvider);
        return shownField({texts->taskLockPassphrase(), texts->taskLockNewPassphrase()});
    }
    ui::FocusInput* secondField() {
        return shownField({container().read(l10n::textsProvider)->taskLockSameAgain()});
    }
    // The first field of those known by `labels` that the page shows; a page built
    // again shows its fields on a later turn of the event loop.
    ui::FocusInput* shownField(const QStringList& labels) {
        ui::FocusInput* out = nullptr;
        spinUntil(
            [&] {
                // The labels are tried in order on every turn and the first one shown wins. When
                // the time runs out, the last lookup has left the result null.
                for (const QString& label : labels)
                    if ((out = featuretest::shownInput(screen.get(), label))) return true;
                return false;
            },
            5000);
        return out;
    }
    // Without a second text only the first field is filled, as on the unlock page. An assertion
    // that fails in here leaves just this helper, so the test itself goes on.
    void type(const QString& first, const QString& second = {}) {
        ui::FocusInput* firstShown = firstField();
        ASSERT_NE(firstShown, nullptr);
        featuretest::typeInto(firstShown, first);
        // Tests for null, not for empty: an empty but non-null string would still look for the
        // second field.
        if (second.isNull()) return;
        ui::FocusInput* secondShown = secondField();
        ASSERT_NE(secondShown, nullptr);
        featuretest::typeInto(secondShown, second);
    }
    // A lock made on another device of the account.
    cloud::NewTaskLock lockOnServer(const std::string& passphrase) {
        // Derives a real key but gives the server only the lock. The key is returned for sealing
        // titles or for comparing, and is not written to this device's store, so the screen has to
        // ask for the passphrase.
        cloud::NewTaskLock made = platform::waitTask(cloud::newLock(passphrase));
        server.model().tasks().space(account.id).lock = made.lock.toJson();
        return made;
    }
    // Read from the container the screen is built on, so the test looks at the screen's own store.
    std::shared_ptr<cloud::TaskKeyStore> keys() {
        return container().read(cloud::taskKeyStoreProvider);
    }

    cloud::Account account;
    std::unique_ptr<TaskLockScreen> screen;
};

TEST_F(TaskLockScreenTest, SettingChecksTheFieldsThenLocks) {
    // A task with a plain title, so the sync checked at the end has something to seal.
    wait(db->saveTask(data::TasksCompanion::insert("t", "p", "Exam topic", 5, 5)));
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskLockOffText()));
    EXPECT_TRUE(hasText(&s, en().taskLockWarning()));
    // Without a lock there is nothing to stop, so the button is absent.
    EXPECT_EQ(button(&s, en().taskLockStop()), nullptr);

    // Both are seven characters long, one short of the eight the toast names; the second reaches
    // seven only with its spaces.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("seven77"), QStringLiteral("seven77")},
        {QStringLiteral("   7   "), QStringLiteral("   7   ")},
    };
    for (const auto& [first, second] : refused) {
        // In the second round the fields still hold the text of the first, so typing has to
        // replace it, not add to it.
        type(first, second);
        ASSERT_TRUE(tapButton(&s, en().accountLockTaskTitles()));
        EXPECT_TRUE(waitForToast(en().taskLockTooShort(8)));
        ui::FocusInput* field = firstField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), first) << "the fields keep their text";
    }
    // Eight characters pass the length check; only the last one differs, so this try gets as far
    // as the comparison of the two fields.
    type(QStringLiteral("eight888"), QStringLiteral("eight889"));
    ASSERT_TRUE(tapButton(&s, en().accountLockTaskTitles()));
    EXPECT_TRUE(waitForToast(en().taskLockMismatch()));
    // The fields are checked on the device first: none of the three refused tries sent a request.
    EXPECT_TRUE(server.requestsTo("PUT", "/me/task-lock").empty());

    type(QStringLiteral("  spaced phrase "), QStringLiteral("  spaced phrase "));
    ASSERT_TRUE(tapButton(&s, en().accountLockTaskTitles()));
    // Read right after the tap, before any wait, while the key is still being derived.
    EXPECT_TRUE(s.busy());
    ASSERT_TRUE(waitForText(en().taskLockOnText()));
    EXPECT_FALSE(s.busy());
    EXPECT_NE(button(&s, en().taskLockChange()), nullptr);
    EXPECT_NE(button(&s, en().taskLockStop()), nullptr);
    ui::FocusInput* newPassphrase = firstField();
    ui::FocusInput* sameAgain = secondField();
    ASSERT_NE(newPassphrase, nullptr);
    ASSERT_NE(sameAgain, nullptr);
    // After a refusal the text stays for another try, but once the lock is made both fields are
    // emptied.
    EXPECT_TRUE(newPassphrase->text().isEmpty());
    EXPECT_TRUE(sameAgain->text().isEmpty());
    const auto key = platform::waitTask(keys()->read());
    ASSERT_TRUE(key);
    // The stored key carries the salt of the lock that was sent, which ties the two together.
    EXPECT_EQ(server.requestsTo("PUT", "/me/task-lock").at(0).json().at("salt"), key->salt);
    // The passphrase was taken as typed, spaces and all.
    const cloud::TaskLock lock =
        cloud::TaskLock::fromJson(*server.model().tasks().space(account.id).lock);
    // A trimmed phrase would derive a different key, and the lock would not open with it.
    EXPECT_TRUE(platform::waitTask(cloud::unlock("  spaced phrase ", lock)));
    // The task went up sealed.
    const auto syncs = server.requestsTo("POST", "/sync");
    ASSERT_FALSE(syncs.empty());
    // The last sync is the one that counts, as an earlier one may have gone up before the lock was
    // made.
    EXPECT_TRUE(cloud::isSealed(syncs.back().json().at("tasks").at(0).at("title")));
}

TEST_F(TaskLockScreenTest, ASecondDeviceUnlocksWithTheRightPassphraseOnly) {
    const cloud::NewTaskLock made = lockOnServer("sea shells 42");
    // The title is sealed with the other device's key, so it becomes readable here only if the
    // passphrase yields that same key.
    wait(db->saveTask(
        data::TasksCompanion::insert("t", "p", cloud::seal(made.key, "Enzymes"), 5, 5)));
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskLockNeedsKey()));
    ui::FocusInput* passphrase = firstField();
    ASSERT_NE(passphrase, nullptr);
    // Unlocking needs no repetition, because the lock itself shows whether the passphrase is
    // right.
    EXPECT_EQ(featuretest::shownInput(&s, en().taskLockSameAgain()), nullptr);
    // The result is ignored on purpose: the expectation that follows reports a failure with its
    // message.
    spinUntil([&] { return passphrase->hasEditorFocus(); }, 1000);
    EXPECT_TRUE(passphrase->hasEditorFocus()) << "focused on open";

    type(QStringLiteral("sea shells 43"));
    ASSERT_TRUE(tapButton(&s, en().taskLockUnlock()));
    // Must be read before any wait, since this label stands only while the passphrase is being
    // checked.
    EXPECT_EQ(s.mainButton()->label(), en().taskLockChecking());
    EXPECT_TRUE(waitForToast(en().taskLockWrong()));
    // A wrong passphrase changes nothing on the device: no key is stored and the title stays
    // sealed.
    EXPECT_FALSE(platform::waitTask(keys()->read()));
    EXPECT_TRUE(cloud::isSealed(wait(db->task("t"))->title));

    type(QStringLiteral("sea shells 42"));
    ASSERT_TRUE(tapButton(&s, en().taskLockUnlock()));
    ASSERT_TRUE(waitForText(en().taskLockOnText()));
    // Derivation is deterministic, so the same passphrase with the lock's own salt and iterations
    // gives exactly the key made on the other device.
    EXPECT_EQ(platform::waitTask(keys()->read()), made.key);
    // Unlocking also opens the titles already in the local store.
    EXPECT_EQ(wait(db->task("t"))->title, "Enzymes");
}

// Enter in the passphrase field unlocks, as the button does; after a wrong
// passphrase the keyboard is still in the field for the next try.
TEST_F(TaskLockScreenTest, EnterInThePassphraseFieldUnlocks) {
    const cloud::NewTaskLock made = lockOnServer("sea shells 42");
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskLockNeedsKey()));
    // The typing helpers below name no widget; their keys go to whatever has the focus, which
    // needs an active window.
    QApplication::setActiveWindow(&s);
    ui::FocusInput* passphrase = firstField();
    ASSERT_NE(passphrase, nullptr);
    passphrase->editor()->setFocus(Qt::MouseFocusReason);
    featuretest::typeText(QStringLiteral("sea shells 43"));
    featuretest::tapKey(Qt::Key_Return);
    EXPECT_TRUE(waitForToast(en().taskLockWrong()));
    // The toast can show before the screen is ready again, so the focus is examined only after the
    // work has ended.
    ASSERT_TRUE(spinUntil([&] { return !s.busy(); }));
    featuretest::settle();
    // Fetched again, because the page may have been rebuilt and the earlier pointer would then be
    // stale.
    passphrase = firstField();
    ASSERT_NE(passphrase, nullptr);
    EXPECT_TRUE(passphrase->hasEditorFocus());
    // The wrong phrase is cleared first, since typed keys would add to it.
    passphrase->setText(QString());
    featuretest::typeText(QStringLiteral("sea shells 42"));
    // In Qt this is the key on the number pad, while Key_Return is the main one; unlocking has to
    // work with both.
    featuretest::tapKey(Qt::Key_Enter);
    ASSERT_TRUE(waitForText(en().taskLockOnText()));
    EXPECT_EQ(platform::waitTask(keys()->read()), made.key);
}

TEST_F(TaskLockScreenTest, StoppingAsksFirst) {
    const cloud::NewTaskLock made = lockOnServer("sea shells 42");
    // With the lock on the server and its key on the device, the page opens as locked and does not
    // ask to unlock.
    platform::waitTask(keys()->write(made.key));
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskLockOnText()));
    EXPECT_TRUE(hasText(&s, en().taskLockNewPassphrase()));

    ASSERT_TRUE(tapButton(&s, en().taskLockStop()));
    ASSERT_TRUE(spinUntil([&] { return hasText(&s, en().taskLockStopTitle()); }));
    ASSERT_TRUE(tapButton(&s, en().taskLockKeepLocked()));
    featuretest::settle();
    // Choosing to keep the lock closes the question without a request.
    EXPECT_TRUE(server.requestsTo("DELETE", "/me/task-lock").empty());

    ASSERT_TRUE(tapButton(&s, en().taskLockStop()));
    ASSERT_TRUE(spinUntil([&] { return hasText(&s, en().taskLockStopTitle()); }));
    ASSERT_TRUE(tapButton(&s, en().taskLockStop()));  // the sheet's button, made last
    ASSERT_TRUE(waitForText(en().taskLockOffText()));
    EXPECT_EQ(server.requestsTo("DELETE", "/me/task-lock").size(), 1u);
    // Stopping removes both halves, the lock on the server and the key on the device.
    EXPECT_FALSE(platform::waitTask(keys()->read()));
}

TEST_F(TaskLockScreenTest, AServerRefusalShowsItsTextAndKeepsTheFields) {
    // Only the request that sets the lock is scripted to fail, so the page still loads normally in
    // its unlocked state.
    server.script("PUT", "/me/task-lock",
                  ScriptedReply::json(400, {{"detail", "<b>Locks are paused</b>"}}));
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskLockOffText()));
    type(QStringLiteral("eight888"), QStringLiteral("eight888"));
    ASSERT_TRUE(tapButton(&s, en().accountLockTaskTitles()));
    EXPECT_TRUE(waitForToast(QStringLiteral("<b>Locks are paused</b>")));
    ui::FocusInput* passphrase = firstField();
    ASSERT_NE(passphrase, nullptr);
    EXPECT_EQ(passphrase->text(), QStringLiteral("eight888"));
    // The key is not kept when the server refuses the lock; otherwise the device would hold a key
    // that belongs to no lock.
    EXPECT_FALSE(platform::waitTask(keys()->read()));
    EXPECT_TRUE(hasText(&s, en().taskLockOffText()));
}

TEST_F(TaskLockScreenTest, TheKeyboardAloneLocks) {
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskLockOffText()));
    QApplication::setActiveWindow(&s);
    ui::FocusInput* passphrase = firstField();
    ui::FocusInput* sameAgain = secondField();
    ASSERT_NE(passphrase, nullptr);
    ASSERT_NE(sameAgain, nullptr);
    passphrase->editor()->setFocus(Qt::TabFocusReason);
    featuretest::typeInto(passphrase, QStringLiteral("eight888"));
    // The focus sits on the editor inside the input, not on the input itself, so the walk compares
    // with the editor.
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == sameAgain->editor(); }))
        << "Tab goes from the passphrase to its repetition";
    featuretest::typeInto(sameAgain, QStringLiteral("eight888"));
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == s.mainButton(); }));
    EXPECT_TRUE(s.mainButton()->showsFocusRing());
    // Space presses the button here and Return presses the stop button further down, so both keys
    // are covered.
    featuretest::pressKey(Qt::Key_Space);
    EXPECT_TRUE(s.busy());
    ASSERT_TRUE(waitForText(en().taskLockOnText()));

    // Stop: Tab reaches it, Return asks, Escape keeps the lock.
    ASSERT_TRUE(featuretest::tabUntil([&](QWidget* w) { return w == s.stopButton(); }));
    EXPECT_TRUE(s.stopButton()->showsFocusRing());
    featuretest::pressKey(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return hasText(&s, en().taskLockStopTitle()); }));
    featuretest::settle();
    featuretest::pressKey(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !hasText(&s, en().taskLockStopTitle()); }));
    EXPECT_TRUE(server.requestsTo("DELETE", "/me/task-lock").empty());
}

TEST_F(TaskLockScreenTest, TheTextsFollowALanguageChangeAndTheTypingStays) {
    featuretest::LanguageSwitch language(container());
    const cloud::NewTaskLock made = lockOnServer("sea shells 42");
    platform::waitTask(keys()->write(made.key));
    auto& s = open();
    ASSERT_TRUE(waitForText(en().taskLockOnText()));
    QApplication::setActiveWindow(&s);
    // Two different unfinished texts, so that fields swapped by the change of language would be
    // noticed.
    type(QStringLiteral("half typed"), QStringLiteral("half"));
    ui::FocusInput* sameAgain = secondField();
    ASSERT_NE(sameAgain, nullptr);
    // The second field is chosen so that a page which merely focused its first field would fail
    // the last check.
    sameAgain->editor()->setFocus(Qt::TabFocusReason);
    const QString english = en().taskLockOnText();

    wait(language.to("yo"));
    featuretest::settle();
    const auto yo = container().read(l10n::textsProvider);
    ASSERT_EQ(yo->localeName(), QStringLiteral("yo"));
    EXPECT_TRUE(hasText(&s, yo->taskLockOnText()));
    EXPECT_TRUE(hasText(&s, yo->taskLockNewPassphrase()));
    EXPECT_FALSE(hasText(&s, english));
    EXPECT_EQ(s.mainButton()->label(), yo->taskLockChange());
    EXPECT_EQ(s.stopButton()->accessibleName(), yo->taskLockStop());
    // Both fields are looked up again by their new labels, since the old pointers may belong to a
    // page that has been replaced.
    ui::FocusInput* newPassphrase = firstField();
    sameAgain = secondField();
    ASSERT_NE(newPassphrase, nullptr) << "the field is known by its label in Yoruba";
    ASSERT_NE(sameAgain, nullptr) << "the field is known by its label in Yoruba";
    EXPECT_EQ(newPassphrase->text(), QStringLiteral("half typed"));
    EXPECT_EQ(sameAgain->text(), QStringLiteral("half"));
    EXPECT_TRUE(sameAgain->hasEditorFocus()) << "the keyboard stays where it was";
}

// The cases are built outside any fixture, so arrange receives the server and the account id as
// arguments when the test runs.
struct OfflineCase {
    const char* name;
    std::function<void(apitest::TestApiServer&, const std::string& account)> arrange;
};

class TaskLockOffline : public TaskLockScreenTest,
                        public testing::WithParamInterface<OfflineCase> {};

TEST_P(TaskLockOffline, ShowsTheOfflineStateWithoutActions) {
    // Has to come before open, so that the screen's first question already gets the unusable
    // answer.
    GetParam().arrange(server, account.id);
    auto& s = open();
    // No key is derived here, so a shorter limit than the default is enough.
    ASSERT_TRUE(waitForText(en().taskLockOfflineTitle(), 5000));
    EXPECT_TRUE(hasText(&s, en().taskLockOfflineBody()));
    // The button does not exist on this page, which is more than being disabled; callers of
    // mainButton must allow for null.
    EXPECT_EQ(s.mainButton(), nullptr);
    EXPECT_EQ(featuretest::shownInput(&s, en().taskLockPassphrase()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskLockOffline,
    testing::Values(OfflineCase{"ServerError",
                                [](apitest::TestApiServer& server, const std::string&) {
                                    server.script("GET", "/me/task-lock",
                                                  ScriptedReply::json(500, {{"detail", "Down"}}));
                                }},
                    OfflineCase{"IterationsBeyondTheBound",
                                [](apitest::TestApiServer& server, const std::string& account) {
                                    // The count must be refused before derivation begins, as four
                                    // billion rounds would far outlast the wait. It also exceeds
                                    // 2147483647, the largest signed 32-bit value.
                                    server.model().tasks().space(account).lock =
                                        Json{{"kdf", "pbkdf2-sha256"},
                                             {"iterations", 4000000000LL},
                                             {"salt", "AAECAwQFBgcICQoLDA0ODw"},
                                             {"check", "e1:AAAA"}};
                                }},
                    OfflineCase{"SaltThatDoesNotDecode",
                                [](apitest::TestApiServer& server, const std::string& account) {
                                    // The server answers normally here, but neither the space nor
                                    // the exclamation mark belongs to the base64 alphabet, so
                                    // there is no salt to derive a key from and the screen treats
                                    // the lock as unreachable.
                                    server.model().tasks().space(account).lock =
                                        Json{{"iterations", 210000},
                                             {"salt", "not base64!"},
                                             {"check", "e1:AAAA"}};
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
