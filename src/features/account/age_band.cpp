/*
 * Asks a signed-in user for an age band and turns the answer into a yes or no for the caller.
 * ensureAgeBand reads the account's band and opens AgeBandSheet only when there is none, while
 * askAgeBandOnce opens it and ignores the answer. The sheet keeps its state in m_chosen, m_under13
 * and m_busy, and rebuild draws the whole content from them after a change. Saving and removing go
 * through run, which disables the buttons during the request, then closes the sheet with the
 * action's bool or shows a toast and lets the user try again.
 */
#include "features/account/age_band.h"

#include "cloud/account_notifier.h"
#include "features/common/cloud_failure.h"
#include "features/common/layout_helpers.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/label.h"
#include "ui/layout_builder.h"

#include <QVBoxLayout>

namespace quill::features::account {

// The first of each pair is the value that is compared and saved, the second only its label, so a
// choice stays valid when the language changes.
std::vector<std::pair<std::string, QString>> ageBands(const l10n::AppLocalizations& texts) {
    return {{cloud::kAgeUnder13, texts.accountAgeUnder13()},
            {cloud::kAge13to17, texts.accountAge13to17()},
            {cloud::kAge18Plus, texts.accountAge18Plus()}};
}

AgeBandSheet::AgeBandSheet(platform::ProviderContainer& container, ui::SheetHandle handle,
                           bool newAccount, SaveAgeBand save, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_handle(std::move(handle)),
      m_newAccount(newAccount),
      m_save(std::move(save)) {
    // Must be set before m_watch, whose callback reaches rebuild() and uses the layout of m_host.
    m_host = common::hostIn(this);
    // A new language builds the sheet again in its words; the choice stays.
    m_watch.emplace(m_container, [this](platform::Ref& ref) {
        m_texts = ref.watch(l10n::textsProvider);
        rebuild();
    });
}

void AgeBandSheet::rebuild() {
    const auto& texts = m_texts;
    common::clearLayout(m_host->layout());
    // These point into the old content, so they go with it; on the under-13 page the list stays
    // empty.
    m_pills.clear();
    auto* column = new QWidget();
    auto* layout = ui::columnLayout(column, 16);

    if (!m_under13) {
        m_title = m_newAccount ? texts->ageNewAccountTitle() : texts->ageAskTitle();
        // With a new account the title is taken by the new-account text, so the question itself
        // moves to the start of the body.
        m_body = m_newAccount ? texts->ageAskTitle() + QLatin1Char(' ') + texts->ageAskBody()
                              : texts->ageAskBody();
        layout->addWidget(new ui::SheetTitle(m_title, m_body));
        QList<ui::Pill*> pills;
        for (const auto& [value, label] : ageBands(*texts)) {
            const std::string band = value;
            auto* pill = new ui::Pill(label, m_chosen == band, [this, band] { choose(band); });
            pill->setEnabled(!m_busy);
            pills.push_back(pill);
        }
        m_pills = pills;
        layout->addWidget(common::pillWrap(pills));
        m_primary = new ui::PrimaryButton(texts->commonSave(), [this] { save(); });
        m_primary->setEnabled(!m_busy && m_chosen.has_value());
        layout->addWidget(m_primary);
        auto* notNowButton = new ui::QuietButton(texts->commonNotNow(), [this] { notNow(); });
        notNowButton->setExpand(true);
        notNowButton->setEnabled(!m_busy);
        layout->addWidget(notNowButton);
        layout->addWidget(new ui::KitLabel(texts->ageNotNowCaption(), theme::FocusType::caption(),
                                           &theme::Palette::inkSoft));
    } else {
        m_title = texts->ageUnder13Title();
        m_body = texts->ageUnder13Body();
        layout->addWidget(new ui::SheetTitle(m_title, m_body));
        m_primary = new ui::PrimaryButton(texts->ageRemoveAccount(), [this] { remove(); });
        m_primary->setEnabled(!m_busy);
        layout->addWidget(m_primary);
        auto* wrongAgeButton = new ui::QuietButton(texts->ageWrongAge(), [this] { wrongAge(); });
        wrongAgeButton->setExpand(true);
        wrongAgeButton->setEnabled(!m_busy);
        layout->addWidget(wrongAgeButton);
    }
    m_host->layout()->addWidget(column);
}

// Only remembers the band and redraws the pills; nothing is sent before save().
void AgeBandSheet::choose(const std::string& band) {
    if (m_busy) return;
    m_chosen = band;
    rebuild();
}

void AgeBandSheet::notNow() {
    if (m_busy) return;
    m_handle.close(false);
}

// m_chosen is kept, so the under-13 pill is still selected on return, and pressing Save again
// without another choice leads straight back to the under-13 page.
void AgeBandSheet::wrongAge() {
    if (m_busy) return;
    m_under13 = false;
    rebuild();
}

void AgeBandSheet::save() {
    if (m_busy || !m_chosen) return;
    if (*m_chosen == cloud::kAgeUnder13) {
        // Never sent: a child's band is not stored anywhere.
        m_under13 = true;
        rebuild();
        return;
    }
    const std::string band = *m_chosen;
    platform::ProviderContainer* container = &m_container;
    SaveAgeBand action = m_save;
    // Captures copies and the container but not `this`, so the request does not touch a sheet that
    // was dismissed meanwhile.
    run([container, action, band]() -> QCoro::Task<bool> {
        if (action) {
            co_await action(band);
        } else {
            co_await container->read(cloud::accountProvider.notifier()).setAgeBand(band);
        }
        co_return true;
    });
}

void AgeBandSheet::remove() {
    if (m_busy) return;
    platform::ProviderContainer* container = &m_container;
    run([container]() -> QCoro::Task<bool> {
        co_await container->read(cloud::accountProvider.notifier()).deleteAccount();
        // The false becomes the sheet's result, so ensureAgeBand refuses after a removal.
        co_return false;
    });
}

namespace {

// A free function that gets all it needs as parameters: the sheet may be destroyed during the
// await, and is looked at only through its QPointer.
QCoro::Task<> runSheetAction(QPointer<AgeBandSheet> sheet, platform::ProviderContainer& container,
                             ui::SheetHandle handle, std::function<QCoro::Task<bool>()> action,
                             std::function<void(bool)> settle) {
    const platform::Attempt<bool> answered = co_await platform::attempt(std::move(action));
    if (!sheet) co_return;
    // Unlocks the buttons before the outcome is handled, so after a failure the sheet stays open
    // and can be used again.
    settle(false);
    if (answered.failure) {
        // The sheet still shown means its container still lives.
        const auto texts = container.read(l10n::textsProvider);
        common::showCloudFailure(sheet, answered.failure, *texts, texts->taskLockOffline());
        co_return;
    }
    handle.close(*answered.value);
}

}  // namespace

// Does not check m_busy itself: the callers do. The flag is set before rebuild() so that the new
// buttons start disabled. The task is not awaited; a QCoro task starts at once and runs on after
// its handle is dropped.
void AgeBandSheet::run(std::function<QCoro::Task<bool>()> action) {
    m_busy = true;
    rebuild();
    QPointer<AgeBandSheet> self(this);
    runSheetAction(self, m_container, m_handle, std::move(action), [self](bool busy) {
        if (!self) return;
        self->m_busy = busy;
        self->rebuild();
    });
}

QCoro::Task<std::optional<bool>> showAgeBandSheet(QWidget* context,
                                                  platform::ProviderContainer& container,
                                                  bool newAccount, SaveAgeBand save) {
    platform::ProviderContainer* c = &container;
    ui::SheetBuilder builder = [c, newAccount, save](const ui::SheetHandle& handle) -> QWidget* {
        return new AgeBandSheet(*c, handle, newAccount, save);
    };
    co_return co_await ui::awaitFocusSheet<bool>(context, std::move(builder));
}

QCoro::Task<bool> ensureAgeBand(QPointer<QWidget> context, platform::ProviderContainer& container) {
    const platform::Attempt<std::optional<std::string>> asked = co_await platform::attempt(
        [&] { return container.read(cloud::accountProvider.notifier()).ageBand(); });
    if (asked.failure) {
        // A screen still shown means its container still lives.
        if (!context) co_return false;
        const auto texts = container.read(l10n::textsProvider);
        common::showCloudFailure(context, asked.failure, *texts, texts->taskLockOffline());
        co_return false;
    }
    const std::optional<std::string>& band = *asked.value;
    if (band) co_return *band != cloud::kAgeUnder13;
    // The widget may have gone during the request; the QPointer is null then and there is nothing
    // to open the sheet over.
    if (!context) co_return false;
    const std::optional<bool> answer = co_await showAgeBandSheet(context, container, false);
    // A dismissed sheet has no value and counts as a refusal, like false.
    co_return answer.value_or(false);
}

QCoro::Task<> askAgeBandOnce(QPointer<QWidget> context, platform::ProviderContainer& container,
                             cloud::Account account) {
    if (account.ageBand || !context) co_return;
    co_await showAgeBandSheet(context, container, true);
}

}  // namespace quill::features::account
