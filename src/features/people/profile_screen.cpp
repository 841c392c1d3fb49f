/*
 * Draws the page on which a signed-in user edits the creator profile, and sends the changes. A
 * single consumer runs watch(), which stores the texts, account and profile, fills the fields once
 * and calls render(). Editing the name or handle calls render() as well, while the switches go
 * through renderRows(). save() and changePhoto() share m_busy, so one of them runs at a time, and
 * both render when they start and when they end. The coroutines hold a QPointer to the screen and
 * check it after a wait before they touch members again, because the page may be gone by then.
 */
#include "features/people/profile_screen.h"

#include "cloud/account_notifier.h"
#include "cloud/creator_actions.h"
#include "cloud/people_feed.h"
#include "features/account/age_band.h"
#include "features/common/kept_place.h"
#include "features/common/router_navigation.h"
#include "features/common/shared_views.h"
#include "features/common/signed_out_note.h"
#include "features/common/texts_follow.h"
#include "features/people/people_texts.h"
#include "l10n/texts_entry.h"
#include "platform/attempt.h"
#include "platform/await_value.h"
#include "theme/focus_context.h"
#include "theme/tokens.h"
#include "ui/avatar.h"
#include "ui/banners.h"
#include "ui/buttons.h"
#include "ui/choice.h"
#include "ui/focus_icons.h"
#include "ui/input.h"
#include "ui/label.h"
#include "ui/layout_builder.h"
#include "ui/progress_ring.h"
#include "ui/rows.h"
#include "ui/sheet.h"
#include "ui/toast.h"

#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

namespace quill::features::people {

namespace {

namespace type = theme::FocusType;
using theme::Palette;

constexpr double kPhotoSize = 96;
constexpr double kBadgeSize = 28;

// `child` with `top` px above it, so that hiding the box hides the gap too.
QWidget* spacedBox(QWidget* child, int top) {
    auto* box = new QWidget();
    auto* column = ui::columnLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    // Without a child the box is a plain gap, `top` px high.
    if (child) column->addWidget(child);
    return box;
}

// The photo with a small round badge holding the edit glyph at its lower right.
class PhotoWithBadge : public QWidget {
public:
    PhotoWithBadge(std::optional<QString> url, const QString& name) {
        // Clicks pass through to the Pressable that renderPhoto() puts around this widget.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(static_cast<int>(kPhotoSize), static_cast<int>(kPhotoSize));
        auto* avatar = new ui::ProfileAvatar(std::move(url), name, kPhotoSize, this);
        avatar->setGeometry(0, 0, width(), height());
        auto* badge = new Badge(this);
        // 96 - 28 = 68, so the badge ends exactly at the photo's right and lower edges.
        const int at = static_cast<int>(kPhotoSize - kBadgeSize);
        badge->setGeometry(at, at, static_cast<int>(kBadgeSize), static_cast<int>(kBadgeSize));
    }

private:
    class Badge : public QWidget {
    public:
        explicit Badge(QWidget* parent) : QWidget(parent) {}

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // Looked up at each paint, so a repaint after a theme change uses the new colours.
            const Palette& c = theme::FocusContext::c(this);
            // The pen is 2 px wide and centred on the outline, so the outline is moved in by 1 px
            // to keep the ring from being clipped. The ring has the page's background colour and
            // sets the badge off from the photo.
            const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
            painter.setPen(QPen(c.bg, 2));
            painter.setBrush(c.ink);
            painter.drawEllipse(box);
            const double glyph = 16;
            // The 16 px glyph is centred in the 28 px badge, 6 px from each side.
            ui::paintIcon(painter, ui::FocusIcons::edit,
                          QPointF((width() - glyph) / 2, (height() - glyph) / 2), glyph, c.bg);
        }
    };
};

}  // namespace

// Decides whether the form may be sent. Nothing is savable before the profile has loaded or with a
// blank name. A handle that is empty once normalised passes only when no profile is stored yet;
// any other handle must match the pattern in its normalised form, not as typed.
bool profileSavable(bool loaded, bool hasStored, const QString& name, const QString& handle) {
    if (!loaded || name.trimmed().isEmpty()) return false;
    const QString normalised = cloud::normaliseHandle(handle);
    if (normalised.isEmpty()) return !hasStored;
    return cloud::handlePattern().match(normalised).hasMatch();
}

// Builds the widgets once, without wording. retext() and render() add the texts later, so a change
// of texts does not replace the input fields or lose what was typed in them.
ProfileScreen::ProfileScreen(platform::ProviderContainer& container, common::Navigation navigation,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)) {
    auto changed = [this](const QString&) { common::guarded(this, [&] { render(); }); };
    m_name = new ui::FocusInput({}, changed);
    m_handle = new ui::FocusInput({.hint = QString()}, changed);
    // No change callback here: render() reads nothing from the bio.
    m_bio = new ui::FocusInput({.hint = QString()});

    auto* content = new QWidget();
    auto* column = ui::columnLayout(content);
    column->setContentsMargins(20, 8, 20, 24);

    // Empty placeholders that fix the position in the column; renderPhoto() and renderStatus()
    // swap the real parts in.
    m_photoBox = new QWidget();
    m_statusBox = new QWidget();
    column->addWidget(m_photoBox);
    column->addWidget(m_statusBox);
    m_intro = new ui::KitLabel(QString(), type::body(), &Palette::inkSoft);
    column->addWidget(m_intro);
    m_profileLine = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    m_profileLineBox = spacedBox(m_profileLine, 8);
    column->addWidget(m_profileLineBox);

    column->addSpacing(20);
    m_nameLabel = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_nameLabel);
    column->addSpacing(6);
    column->addWidget(m_name);
    column->addSpacing(6);
    m_nameHint = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_nameHint);
    column->addSpacing(16);

    m_handleLabel = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_handleLabel);
    column->addSpacing(6);
    column->addWidget(m_handle);
    column->addSpacing(6);
    m_handleRule = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_handleRule);
    column->addSpacing(16);

    m_bioLabel = new ui::KitLabel(QString(), type::caption(), &Palette::inkSoft);
    column->addWidget(m_bioLabel);
    column->addSpacing(6);
    column->addWidget(m_bio);

    // Placeholders as well, filled by renderRows().
    m_emailBox = new QWidget();
    column->addWidget(m_emailBox);
    m_togglesBox = new QWidget();
    column->addWidget(m_togglesBox);

    m_save = new ui::PrimaryButton(QString());
    // Also a placeholder: the top bar needs its title, so retext() puts it in.
    m_top = new QWidget();
    m_page = ui::columnLayout(this);
    m_main = new common::ScreenWithFooter(m_top, {content}, new ui::Footer({m_save}));
    m_page->addWidget(m_main);

    // Comes last, because watch() uses the widgets made above.
    m_consumer.emplace(m_container, [this](platform::Ref& ref) { watch(ref); });
}

ProfileScreen::~ProfileScreen() {
    // Stops watch() while the widgets and members it uses still exist.
    m_consumer.reset();
}

// Runs again when a watched value changes. The order matters: m_texts is set first because the
// steps below dereference it, and m_account is set before fillFrom(), which may take the name from
// it.
void ProfileScreen::watch(platform::Ref& ref) {
    const auto texts = ref.watch(l10n::textsProvider);
    const bool newTexts = texts != m_texts;
    m_texts = texts;
    m_account = cloud::watchAccount(ref);
    showSignedOut(!m_account, newTexts);
    m_profile = ref.watch(cloud::myProfileProvider);
    // There are two levels here: a null pointer means the profile has not loaded, while an empty
    // optional behind it means it has loaded and none is stored. m_filled lets this happen once,
    // so a later reload of the profile does not overwrite what the user is typing.
    if (const std::optional<cloud::MyProfile>* profile = m_profile.valueOrNull();
        profile && !m_filled) {
        fillFrom(*profile);
    } else if (!m_filled && !m_prefilled) {
        // While the profile loads, the fields are not empty.
        m_prefilled = true;
        // Done once, so another watch() during loading leaves typed text alone. fillFrom() still
        // replaces both fields when the profile arrives.
        m_name->setText(m_account && m_account->displayName
                            ? QString::fromStdString(*m_account->displayName)
                            : QString());
        m_handle->setText(m_account && m_account->handle
                              ? QString::fromStdString(*m_account->handle)
                              : QString());
    }
    // Must precede render(): retext() clears the photo and status keys, and render() then builds
    // both parts with the new texts.
    if (newTexts) retext();
    render();
}

// Switches between the signed-out note and the main page. The note is built at the first
// signed-out call and again when new texts arrive while signed out; after signing in it is hidden
// and kept.
void ProfileScreen::showSignedOut(bool signedOut, bool newTexts) {
    // Signed out (signed out elsewhere while the page stays, or an old address):
    // there is no profile to load; the way in is signing in.
    if (signedOut && (!m_signedOut || newTexts)) {
        // Deleting null does nothing the first time; later, deleting the old note also takes it
        // out of the page layout.
        delete m_signedOut;
        const l10n::AppLocalizations& t = *m_texts;
        m_signedOut = new QWidget();
        auto* column = ui::columnLayout(m_signedOut);
        column->addWidget(
            new ui::TopBar(t.accountCreatorProfile(), {}, [this] { m_navigation.back(); }));
        column->addWidget(
            common::signedOutNote(m_container, m_navigation, t.togetherSignedOut(), true), 1);
        m_page->addWidget(m_signedOut);
    }
    // One of the two is visible at a time. The main page is only hidden, so its fields keep their
    // content.
    if (m_signedOut) m_signedOut->setVisible(signedOut);
    m_main->setVisible(!signedOut);
}

// Writes a profile into the fields and switches, replacing what they held. watch() calls it for
// the first loaded value and save() after a successful save. An empty optional stands for no
// stored profile and is shown with the defaults of MyProfile.
void ProfileScreen::fillFrom(const std::optional<cloud::MyProfile>& profile) {
    m_filled = true;
    const cloud::MyProfile shown = profile.value_or(cloud::MyProfile{});
    std::optional<std::string> name = shown.name;
    // Only a missing name is taken from the account; a stored empty name stays empty.
    if (!name && m_account) name = m_account->displayName;
    m_handle->setText(QString::fromStdString(shown.handle.value_or("")));
    m_name->setText(QString::fromStdString(name.value_or("")));
    m_bio->setText(QString::fromStdString(shown.bio.value_or("")));
    m_public = shown.isPublic;
    m_indexable = shown.indexable;
    // The switches show what was stored, not what they showed while it loaded.
    renderRows();
}

// Sets the wording that depends on the texts alone. The profile line, the handle rule and the save
// label also depend on state, so they are left to render(), which watch() calls next.
void ProfileScreen::retext() {
    const l10n::AppLocalizations& t = *m_texts;
    auto onBack = [this] { m_navigation.back(); };
    common::swapWidget(m_top, new ui::TopBar(t.accountCreatorProfile(), {}, onBack));
    m_intro->setText(t.creatorsProfileIntro());
    m_nameLabel->setText(t.creatorsName());
    m_nameHint->setText(t.creatorsNameHint());
    m_handleLabel->setText(t.creatorsHandle());
    m_bioLabel->setText(t.creatorsShortBio());
    // The visible labels are separate widgets, so the editors get the same names for assistive
    // tools.
    m_name->editor()->setAccessibleName(t.creatorsName());
    m_handle->editor()->setAccessibleName(t.creatorsHandle());
    m_bio->editor()->setAccessibleName(t.creatorsShortBio());
    m_handle->setHint(t.creatorsHandleHint());
    m_bio->setHint(t.creatorsBioHint());
    // The parts built from texts are built again.
    m_photoKey.clear();
    m_statusKey.clear();
    // The rows have no key to clear, so they are built again directly.
    renderRows();
}

// Used twice: render() gives the button its action by it, and save() asks again when it starts.
bool ProfileScreen::canSave() const {
    const std::optional<cloud::MyProfile>* profile = m_profile.valueOrNull();
    // The pointer tells whether the profile has loaded, the optional behind it whether one is
    // stored.
    return !m_busy && profileSavable(profile != nullptr, profile && profile->has_value(),
                                     m_name->text(), m_handle->text());
}

// Brings all that depends on state up to date, except the rows. It runs on edits of the name and
// handle, so the photo and status parts compare a key and are rebuilt only when it differs.
// m_texts must be set.
void ProfileScreen::render() {
    const l10n::AppLocalizations& t = *m_texts;
    const std::optional<cloud::MyProfile>* loaded = m_profile.valueOrNull();
    // Null both while nothing has loaded and when no profile is stored. The first star goes from
    // the pointer to the optional, the second to the profile.
    const cloud::MyProfile* stored = loaded && loaded->has_value() ? &**loaded : nullptr;

    // Either part built again goes to the end of the focus chain.
    const bool photoBuilt = renderPhoto();
    const bool statusBuilt = renderStatus();

    if (stored) {
        // Goes by the stored profile, not by m_public: turning the switch does not change this
        // line until the profile has been saved and read again.
        const QString where = stored->isPublic ? QString::fromStdString(stored->url.value_or(""))
                                               : t.creatorsPrivateNote();
        m_profileLine->setText(where + QStringLiteral(" · ") +
                               t.creatorsFollowers(static_cast<int>(stored->followers)));
    }
    m_profileLineBox->setVisible(stored != nullptr);

    // Agrees with profileSavable(): an empty handle is accepted only without a stored profile, and
    // only then is the other text shown in place of the rule.
    const bool ruled = stored || !cloud::normaliseHandle(m_handle->text()).isEmpty();
    m_handleRule->setText(ruled ? t.creatorsHandleRule() : t.creatorsHandleMade());

    m_save->setLabel(m_busy ? t.creatorsSaving() : t.commonSave());
    // An empty function leaves the button without an action while saving is not possible.
    m_save->setOnTap(canSave() ? std::function<void()>([this] { common::launch(this, save()); })
                               : std::function<void()>());
    if (photoBuilt || statusBuilt) common::keepTabOrder(this);
}

// Builds the photo control again when what it shows changed; says whether it did.
bool ProfileScreen::renderPhoto() {
    const l10n::AppLocalizations& t = *m_texts;
    const std::optional<QString> url =
        m_account && m_account->avatarUrl
            ? std::optional<QString>(QString::fromStdString(*m_account->avatarUrl))
            : std::nullopt;
    const QString label = url ? t.profilePhotoChange() : t.profilePhotoAdd();
    const QString initial = ui::avatarInitial(m_name->text());
    // The key holds all that the control is built from. Of the name only the initial counts: going
    // from "Ann" to "Anna" keeps the control as long as avatarInitial() answers the same for both.
    // The busy mark belongs in it because the tap action is chosen when the control is built.
    const QString key = url.value_or(QString()) + QLatin1Char('\n') + initial + QLatin1Char('\n') +
                        label + (m_busy ? QStringLiteral("\nbusy") : QString());
    // m_photo is tested too, so the first call builds the control whatever the key is.
    if (key == m_photoKey && m_photo) return false;
    m_photoKey = key;

    auto* control = new ui::Pressable();
    auto* column = ui::columnLayout(control, 8);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(new PhotoWithBadge(url, m_name->text()), 0, Qt::AlignHCenter);
    auto* words = new ui::KitLabel(label, type::labelStrong(), &Palette::focusInk);
    // The words lie on top of the control and would otherwise take its clicks.
    words->setAttribute(Qt::WA_TransparentForMouseEvents);
    words->setAlignment(Qt::AlignHCenter);
    column->addWidget(words, 0, Qt::AlignHCenter);
    control->setSemanticLabel(label);
    control->setFocusRingRadius(16);
    // While a save or photo change runs, the control has no action. editPhoto() tests m_busy
    // itself as well.
    control->setOnTap(m_busy ? std::function<void()>() : std::function<void()>([this] {
        common::launch(this, editPhoto());
    }));
    m_photo = control;
    auto* box = new QWidget();
    auto* boxColumn = ui::columnLayout(box);
    boxColumn->addWidget(control, 0, Qt::AlignHCenter);
    common::swapWidget(m_photoBox, box);
    return true;
}

// Builds the load status again when it changed; says whether it did.
bool ProfileScreen::renderStatus() {
    const l10n::AppLocalizations& t = *m_texts;
    const bool has = m_profile.hasValue();
    // A value outranks an error: if the profile holds both, as after a failed reload, the page
    // counts as loaded and shows no banner.
    const bool failed = !has && m_profile.hasError();
    const QString key = has      ? QStringLiteral("value")
                        : failed ? QStringLiteral("failed")
                                 : QStringLiteral("loading");
    // The key is empty at first and after retext(), so it equals none of the three names and the
    // part is built.
    if (key == m_statusKey) return false;
    m_statusKey = key;
    auto* box = new QWidget();
    auto* column = ui::columnLayout(box);
    column->setContentsMargins(0, 16, 0, 16);
    if (failed) {
        // The button only invalidates the provider; the outcome of the new load comes back through
        // watch(), which chooses the ring, the banner or neither.
        column->addWidget(new ui::AlertBanner(
            t.creatorsProfileLoadFailed(), ui::FocusIcons::web, t.commonTryAgain(),
            [this] { m_container.invalidate(cloud::myProfileProvider); }));
    } else if (!has) {
        auto* ring = new ui::ProgressRing(24);
        ring->setSemanticLabel(t.accountCreatorProfile());
        column->addWidget(ring, 0, Qt::AlignHCenter);
    } else {
        // With no ring or banner inside, the box is just a 16 px gap above the intro.
        column->setContentsMargins(0, 16, 0, 0);
    }
    common::swapWidget(m_statusBox, box);
    return true;
}

// Builds the e-mail and the switches from m_account, m_public and m_indexable on each call, with
// no key to skip it. render() does not call it, so typing in a field leaves these rows alone.
// fillFrom(), retext() and the two setters do.
void ProfileScreen::renderRows() {
    const l10n::AppLocalizations& t = *m_texts;
    // The e-mail: shown, never edited here.
    QWidget* email = new QWidget();
    // Without an e-mail the widget stays empty and has no margins, so it leaves no gap.
    if (m_account && m_account->email) {
        auto* column = ui::columnLayout(email);
        column->setContentsMargins(0, 16, 0, 0);
        auto* row = new ui::NavRow(std::nullopt, t.accountEmail(), std::nullopt,
                                   QString::fromStdString(*m_account->email));
        column->addWidget(new ui::ListGroup({row}));
        column->addSpacing(6);
        column->addWidget(
            new ui::KitLabel(t.profileEmailCaption(), type::caption(), &Palette::inkSoft));
    }
    common::swapWidget(m_emailBox, email);

    auto* toggles = new QWidget();
    auto* column = ui::columnLayout(toggles);
    column->setContentsMargins(0, 16, 0, 0);
    // A switch only changes the screen; nothing is sent before saving.
    auto* publicRow = new ui::ToggleRow(t.creatorsPublic(), t.creatorsPublicCaption(), m_public,
                                        [this](bool on) { setPublic(on); });
    auto* indexableRow =
        new ui::ToggleRow(t.creatorsSearchEngines(), t.creatorsSearchEnginesCaption(), m_indexable,
                          [this](bool on) { setIndexable(on); });
    column->addWidget(new ui::ListGroup({publicRow, indexableRow}));
    // A switch turned from the keyboard keeps the keyboard.
    const common::KeptPlace place = common::KeptPlace::of(m_togglesBox);
    // The order counts: the focused place is noted while the old rows still exist, the new rows
    // are swapped in and put into the Tab order, and only then is the focus given back.
    common::swapWidget(m_togglesBox, toggles);
    common::keepTabOrder(this);
    place.restore(m_togglesBox);
}

// Changes only the value waiting on the screen, which save() sends later. The rows are built again
// so that the switch shows it.
void ProfileScreen::setPublic(bool value) {
    m_public = value;
    renderRows();
}

void ProfileScreen::setIndexable(bool value) {
    m_indexable = value;
    renderRows();
}

void ProfileScreen::showFailureToast(std::exception_ptr error) {
    ui::showErrorToast(this, failureText(*m_texts, error));
}

// Asks for the age band, sends the fields, then reads the profile back and shows it. On failure
// the fields keep what was typed, so the user can try again.
QCoro::Task<> ProfileScreen::save() {
    if (!canSave()) co_return;
    QPointer<ProfileScreen> self(this);
    // A local copy of the pointer, so the work after a wait can reach the container without going
    // through the screen.
    platform::ProviderContainer* container = &m_container;
    const QPointer<QWidget> context(this);
    const bool allowed = co_await account::ensureAgeBand(context, *container);
    // m_busy is tested again because a photo change may have begun while the age question was
    // open.
    if (!allowed || !self || m_busy) co_return;
    m_busy = true;
    m_photoKey.clear();
    render();
    // Sending and reading back sit in one attempt, so a failure of either ends in the toast below
    // and leaves the fields as they are.
    const platform::Attempt<std::optional<cloud::MyProfile>> saved =
        co_await platform::attempt([&]() -> QCoro::Task<std::optional<cloud::MyProfile>> {
            const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
            co_await actions.saveProfile(m_bio->text(), m_handle->text(), m_indexable,
                                         m_name->text(), m_public);
            co_return co_await platform::awaitValue(*container, cloud::myProfileProvider);
        });
    if (!self) co_return;
    if (saved.failure) {
        showFailureToast(saved.failure);
    } else {
        // The server may have chosen or normalised the handle: show what it keeps.
        fillFrom(*saved.value);
    }
    // Reached after success and failure alike, so the button and the photo control get their
    // actions back in both cases.
    m_busy = false;
    m_photoKey.clear();
    render();
}

// Shows the sheet of photo actions and passes the answer to photoAction(). The sheet's rows and
// photoAction() agree on the strings kPhotoChoose and kPhotoRemove, so a new action needs a change
// in both.
QCoro::Task<> ProfileScreen::editPhoto() {
    if (m_busy) co_return;
    QPointer<ProfileScreen> self(this);
    // The builder captures this copy and hasPhoto, not the screen, so it does not depend on the
    // screen's lifetime.
    const auto texts = m_texts;
    const bool hasPhoto = m_account && m_account->avatarUrl;
    ui::SheetBuilder builder = [texts, hasPhoto](const ui::SheetHandle& handle) -> QWidget* {
        auto* group = new ui::ListGroup({}, true);
        group->addRow(new ui::NavRow(
            ui::FocusIcons::add, texts->profilePhotoChoose(), std::nullopt, std::nullopt,
            [handle] { handle.close(QString::fromLatin1(kPhotoChoose)); }));
        // Removing is offered only when the account had a photo at the time the sheet was asked
        // for.
        if (hasPhoto) {
            group->addRow(new ui::NavRow(
                ui::FocusIcons::remove, texts->profilePhotoRemove(), std::nullopt, std::nullopt,
                [handle] { handle.close(QString::fromLatin1(kPhotoRemove)); }));
        }
        auto* cancel = new ui::QuietButton(texts->commonCancel(), [handle] { handle.dismiss(); });
        cancel->setExpand(true);
        return new ui::Gap({new ui::SheetTitle(texts->profilePhoto(), texts->profilePhotoCaption()),
                            group, cancel});
    };
    const std::optional<QString> answer = co_await ui::awaitFocusSheet<QString>(this, builder);
    // No answer means the sheet was closed without a choice.
    if (!self || !answer) co_return;
    co_await photoAction(*answer);
}

// Takes the action by value, so the coroutine has its own copy across its waits. An action that is
// neither of the two known strings does nothing.
QCoro::Task<> ProfileScreen::photoAction(QString action) {
    QPointer<ProfileScreen> self(this);
    platform::ProviderContainer* container = &m_container;
    if (action == QLatin1String(kPhotoRemove)) {
        // Removing goes straight to changePhoto(); the age question below is asked only before a
        // picture is chosen.
        std::function<QCoro::Task<>()> remove = [container]() -> QCoro::Task<> {
            const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
            co_await actions.removePhoto();
        };
        co_await changePhoto(std::move(remove));
        co_return;
    }
    if (action != QLatin1String(kPhotoChoose)) co_return;
    const QPointer<QWidget> context(this);
    // Asked before the picker opens, so a user who may not go on is not made to choose a file
    // first.
    const bool allowed = co_await account::ensureAgeBand(context, *container);
    if (!allowed || !self) co_return;
    // The picker is read from a provider as a function, so a different one can take the place of
    // the file dialog.
    const PhotoPicker picker = container->read(photoPickerProvider);
    const std::optional<PickedPhoto> picked = co_await picker(context);
    if (!picked || !self) co_return;
    // What leaves is a new picture of at most 1600 px, without the file's metadata.
    const std::optional<PreparedPhoto> prepared = preparePhoto(*picked);
    if (!prepared) {
        // Not a picture we can read: nothing is sent.
        common::showFailure(self, std::make_exception_ptr(std::runtime_error("not a picture")));
        co_return;
    }
    // A coroutine lambda reads its captures from the lambda object, not from its own frame.
    // Whoever runs this must therefore keep the function alive until the upload has ended. The
    // prepared bytes are captured by value for the same reason: they must not hang on this
    // method's locals.
    std::function<QCoro::Task<>()> upload = [container, prepared]() -> QCoro::Task<> {
        const cloud::CreatorActions actions = container->read(cloud::creatorActionsProvider);
        co_await actions.setPhoto(prepared->bytes, prepared->contentType);
    };
    co_await changePhoto(std::move(upload));
}

// Runs one photo action with m_busy set around it. The test at the top matters even though
// editPhoto() made it: a save may have started while the sheet or file dialog was open, and then
// the action is not run.
QCoro::Task<> ProfileScreen::changePhoto(std::function<QCoro::Task<>()> action) {
    if (m_busy) co_return;
    QPointer<ProfileScreen> self(this);
    m_busy = true;
    render();
    const platform::Attempt<> done = co_await platform::attempt(std::move(action));
    if (!self) co_return;
    // Only a failure is reported here. A changed photo address shows once the account carries it,
    // through watch() and the key in renderPhoto().
    if (done.failure) showFailureToast(done.failure);
    m_busy = false;
    render();
}

// The screen is returned without a parent, so the caller has to take it over.
QWidget* profilePage(const platform::ScreenContext& ctx) {
    return new ProfileScreen(ctx.container, common::routerNavigation(ctx.router));
}

}  // namespace quill::features::people
