/*
 * Runs the checks a user must pass before entering a room, then collects whatever is missing.
 * readyForRooms fetches the user once from the server and lets that one answer decide which sheets
 * follow: age band first, display name second, each awaited in turn. Every step that fails, is
 * refused or is dismissed ends the gate with false. The coroutines suspend while sheets and
 * requests are open, so a QPointer is tested after a wait before the widget is used again.
 * AboutYouSheet does its own saving and reports back only through its sheet handle.
 */
#include "features/rooms/readiness.h"

#include "cloud/account_notifier.h"
#include "cloud/room_code.h"
#include "cloud/rooms.h"
#include "features/account/age_band.h"
#include "features/common/screen_actions.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "theme/tokens.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/toast.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quill::features::rooms {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

// The refusal for users under 13; completes when it is closed.
QCoro::Task<> refuseUnder13(QWidget* context, std::shared_ptr<const l10n::AppLocalizations> texts) {
    // The builder holds its own share of the texts, so they outlive the caller's pointer, which is
    // moved into this coroutine.
    ui::SheetBuilder builder = [texts](const ui::SheetHandle& handle) -> QWidget* {
        return new ui::Gap(
            {new ui::SheetTitle(texts->roomsUnder13Title(), texts->roomsUnder13Body()),
             new ui::PrimaryButton(texts->roomsOk(), [handle] { handle.dismiss(); })},
            16);
    };
    co_await ui::awaitFocusSheet<bool>(context, std::move(builder));
}

// The account's age-band sheet, saving the band on the server and then on the
// signed-in account; true only when it closed with a band of 13 and over.
QCoro::Task<bool> askRoomsAgeBand(QWidget* context, platform::ProviderContainer& container) {
    platform::ProviderContainer* c = &container;
    // The band goes to the server first. If updateMe throws, rememberAgeBand is not reached, so
    // the signed-in account does not hold a band the server refused.
    account::SaveAgeBand save = [c](std::string band) -> QCoro::Task<> {
        const cloud::RoomsApi api = c->read(cloud::roomsApiProvider);
        Json changes{{"ageBand", band}};
        co_await api.updateMe(std::move(changes));
        co_await c->read(cloud::accountProvider.notifier()).rememberAgeBand(std::move(band));
    };
    const std::optional<bool> given =
        co_await account::showAgeBandSheet(context, container, false, std::move(save));
    // A sheet dismissed without an answer gives no value, which counts as false.
    co_return given.value_or(false);
}

// A missing key, a value that is not a string and a text of spaces alone all give an empty result,
// so the caller has one test for "no name yet".
QString trimmedText(const Json& user, const char* key) {
    const auto it = user.find(key);
    if (it == user.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

}  // namespace

QCoro::Task<bool> readyForRooms(QWidget* context, platform::ProviderContainer& container) {
    QPointer<QWidget> self(context);
    const cloud::RoomsApi api = container.read(cloud::roomsApiProvider);
    const platform::Attempt<Json> me = co_await platform::attempt([&] { return api.me(); });
    if (!self) co_return false;
    if (me.failure) {
        ui::showErrorToast(self, cloud::roomsErrorText(me.failure));
        co_return false;
    }
    const std::optional<Json>& user = me.value;
    const auto band = user->find("ageBand");
    // An absent key and an explicit null both mean the server has no band yet, so both lead to the
    // question.
    if (band == user->end() || band->is_null()) {
        const bool given = co_await askRoomsAgeBand(self, container);
        if (!self || !given) co_return false;
    } else if (band->is_string() && band->get<std::string>() == "under-13") {
        std::shared_ptr<const l10n::AppLocalizations> texts = container.read(l10n::textsProvider);
        co_await refuseUnder13(self, std::move(texts));
        co_return false;
    }
    // This reads the answer fetched at the start; the age-band step does not change the display
    // name, so no second request is needed.
    if (!trimmedText(*user, "displayName").isEmpty()) co_return true;
    if (!self) co_return false;
    ui::SheetBuilder builder = [&container](const ui::SheetHandle& handle) -> QWidget* {
        return new AboutYouSheet(container, handle);
    };
    const std::optional<bool> saved = co_await ui::awaitFocusSheet<bool>(self, std::move(builder));
    co_return saved.value_or(false);
}

AboutYouSheet::AboutYouSheet(platform::ProviderContainer& container, ui::SheetHandle handle,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_handle(std::move(handle)) {
    const auto texts = m_container.read(l10n::textsProvider);
    m_name = new ui::FocusInput({.hint = texts->roomsYourNameHint()},
                                [this](const QString&) { follow(); });
    m_continue =
        new ui::PrimaryButton(texts->commonContinue(), [this] { common::launch(this, save()); });
    ui::columnLayout(this)->addWidget(new ui::Gap(
        {new ui::SheetTitle(texts->roomsAboutYouTitle(), texts->roomsAboutYouBody()),
         new ui::Field(texts->roomsYourName(), m_name),
         new ui::KitLabel(texts->roomsNoHandles(), type::caption(), &Palette::inkSoft), m_continue},
        16));
    // The field starts empty, so this first call leaves the button disabled until something other
    // than spaces is typed.
    follow();
}

void AboutYouSheet::follow() {
    m_continue->setEnabled(!m_busy && !m_name->text().trimmed().isEmpty());
}

QCoro::Task<> AboutYouSheet::save() {
    // The same conditions as in follow() are tested again because save() is public and can be
    // called without the button.
    const QString name = m_name->text().trimmed();
    if (m_busy || name.isEmpty()) co_return;
    QPointer<AboutYouSheet> self(this);
    m_busy = true;
    follow();
    const cloud::RoomsApi api = m_container.read(cloud::roomsApiProvider);
    // The request lambda refers to this object, which lives in the coroutine's frame and so lasts
    // until the answer is in.
    const Json changes{{"displayName", name.toStdString()}};
    const platform::Attempt<std::optional<Json>> saved =
        co_await platform::attempt([&] { return api.updateMe(changes); });
    if (!self) co_return;
    if (!saved.failure) {
        // m_busy stays true after a success, so a second save() cannot start while the sheet
        // closes.
        m_handle.close(true);
        co_return;
    }
    ui::showErrorToast(this, cloud::roomsErrorText(saved.failure));
    m_busy = false;
    follow();
}

}  // namespace quill::features::rooms
