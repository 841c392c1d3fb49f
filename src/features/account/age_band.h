#pragma once

#include "cloud/account.h"
#include "l10n/app_localizations.h"
#include "platform/consumer.h"
#include "platform/state.h"
#include "ui/sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::l10n {
class AppLocalizations;
}
namespace quill::ui {
class Pill;
class PrimaryButton;
class QuietButton;
}  // namespace quill::ui

// The age-band gate: features for people aged 13 and over ask the signed-in user's
// age band once, remember it on the account and refuse the under-13 band.
// UI thread only.
namespace quill::features::account {

// The bands with their labels, youngest first.
std::vector<std::pair<std::string, QString>> ageBands(const l10n::AppLocalizations& texts);

// What saving a band does; by default AccountNotifier::setAgeBand.
using SaveAgeBand = std::function<QCoro::Task<>(std::string)>;

// The sheet that asks for the band. It closes with true when a band other than
// "under-13" was saved, false for "Not now" and after the account was removed, and
// no value when dismissed.
class AgeBandSheet : public QWidget {
    Q_OBJECT
public:
    AgeBandSheet(platform::ProviderContainer& container, ui::SheetHandle handle, bool newAccount,
                 SaveAgeBand save = {}, QWidget* parent = nullptr);

    const std::optional<std::string>& chosen() const { return m_chosen; }
    bool busy() const { return m_busy; }
    const QList<ui::Pill*>& pills() const { return m_pills; }
    ui::PrimaryButton* primary() const { return m_primary; }
    QString titleText() const { return m_title; }
    QString bodyText() const { return m_body; }

    // The buttons' actions, also for tests.
    void choose(const std::string& band);
    void save();
    void remove();
    void notNow();
    void wrongAge();

private:
    void rebuild();
    void run(std::function<QCoro::Task<bool>()> action);

    platform::ProviderContainer& m_container;
    ui::SheetHandle m_handle;
    bool m_newAccount;
    SaveAgeBand m_save;
    std::optional<std::string> m_chosen;
    bool m_under13 = false;
    bool m_busy = false;
    QWidget* m_host = nullptr;
    QList<ui::Pill*> m_pills;
    ui::PrimaryButton* m_primary = nullptr;
    QString m_title;
    QString m_body;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<platform::Consumer> m_watch;  // last: stops first
};

// Opens the sheet over `context` and completes with what it closed with.
QCoro::Task<std::optional<bool>> showAgeBandSheet(QWidget* context,
                                                  platform::ProviderContainer& container,
                                                  bool newAccount, SaveAgeBand save = {});

// The gate: true when the caller may go on. A known band decides at once ("under-13"
// refuses without a word); without one the sheet asks, while `context` is still
// shown. A failure to read the band shows an error toast and refuses.
QCoro::Task<bool> ensureAgeBand(QPointer<QWidget> context, platform::ProviderContainer& container);

// The one question right after a sign-in: asks for the band when `account` has none
// and `context` is still shown. Its answer is not used.
QCoro::Task<> askAgeBandOnce(QPointer<QWidget> context, platform::ProviderContainer& container,
                             cloud::Account account);

}  // namespace quill::features::account
