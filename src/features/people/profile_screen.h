#pragma once

#include "cloud/account.h"
#include "cloud/people_feed.h"
#include "features/common/screen_actions.h"
#include "features/people/profile_photo.h"
#include "platform/consumer.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quill::l10n {
class AppLocalizations;
}
namespace quill::ui {
class FocusInput;
class KitLabel;
class PrimaryButton;
class Pressable;
}  // namespace quill::ui

// "/settings/profile": the public profile that other people see on the creator
// page (name, handle, bio, photo, whether it is public and listed by search
// engines), with the account's e-mail shown but not editable. UI thread only.
namespace quill::features::people {

// How the screen asks for a photo; by default the desktop's file dialog. Tests
// bind a picker that answers at once.
inline const platform::Provider<PhotoPicker> photoPickerProvider{
    [](platform::Ref&) { return PhotoPicker(&pickPhotoFile); }, {.name = "photoPickerProvider"}};

// What the photo sheet answers.
inline constexpr const char* kPhotoChoose = "choose";
inline constexpr const char* kPhotoRemove = "remove";

// Whether the profile may be saved: the stored profile has loaded (`loaded`), the
// trimmed name is not empty, and the normalised handle is valid, or empty for a
// first profile (`hasStored` false), whose handle the server makes. Pure.
bool profileSavable(bool loaded, bool hasStored, const QString& name, const QString& handle);

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    ProfileScreen(platform::ProviderContainer& container, common::Navigation navigation,
                  QWidget* parent = nullptr);
    ~ProfileScreen() override;

    // Whether the profile may be saved now (loaded, valid and not saving).
    bool canSave() const;

    void setPublic(bool value);
    void setIndexable(bool value);
    // Saves the profile (after the age-band gate); nothing while busy or not valid.
    QCoro::Task<> save();
    // Opens the photo sheet, then runs what it answered.
    QCoro::Task<> editPhoto();
    // Runs one answer of the photo sheet: kPhotoChoose or kPhotoRemove.
    QCoro::Task<> photoAction(QString action);

private:
    void watch(platform::Ref& ref);
    void showSignedOut(bool signedOut, bool newTexts);
    void fillFrom(const std::optional<cloud::MyProfile>& profile);
    void retext();
    void render();
    bool renderPhoto();
    bool renderStatus();
    void renderRows();
    QCoro::Task<> changePhoto(std::function<QCoro::Task<>()> action);
    void showFailureToast(std::exception_ptr error);

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<cloud::Account> m_account;
    platform::AsyncValue<std::optional<cloud::MyProfile>> m_profile;
    bool m_public = true;
    bool m_indexable = false;
    bool m_filled = false;
    bool m_prefilled = false;
    bool m_busy = false;

    QVBoxLayout* m_page = nullptr;
    QWidget* m_main = nullptr;
    // The page shown instead while nobody is signed in; made when first needed.
    QWidget* m_signedOut = nullptr;

    // Built once: the fields keep what is typed and where the focus is.
    ui::FocusInput* m_name = nullptr;
    ui::FocusInput* m_handle = nullptr;
    ui::FocusInput* m_bio = nullptr;
    ui::KitLabel* m_intro = nullptr;
    ui::KitLabel* m_profileLine = nullptr;
    QWidget* m_profileLineBox = nullptr;
    ui::KitLabel* m_nameLabel = nullptr;
    ui::KitLabel* m_nameHint = nullptr;
    ui::KitLabel* m_handleLabel = nullptr;
    ui::KitLabel* m_handleRule = nullptr;
    ui::KitLabel* m_bioLabel = nullptr;
    ui::PrimaryButton* m_save = nullptr;
    // Rebuilt when what they show changes.
    QPointer<QWidget> m_top;
    QPointer<QWidget> m_photoBox;
    QPointer<QWidget> m_statusBox;
    QPointer<QWidget> m_emailBox;
    QPointer<QWidget> m_togglesBox;
    ui::Pressable* m_photo = nullptr;
    QString m_photoKey;
    QString m_statusKey;
    std::optional<platform::Consumer> m_consumer;  // last: stops first
};

QWidget* profilePage(const platform::ScreenContext& ctx);

}  // namespace quill::features::people
