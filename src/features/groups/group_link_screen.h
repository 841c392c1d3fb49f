#pragma once

#include "cloud/groups.h"
#include "features/common/screen_actions.h"
#include "l10n/app_localizations.h"
#include "platform/router_view.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace quill::ui {
class Pressable;
}

// Where a group's invite link leads ("/join/:code"): the group looked up by its
// code without joining, then joined or opened. UI thread only.
namespace quill::features::groups {

// Shows the together tab on its groups segment: picks the segment, then goes to
// "/together" (the tab's own openTogetherGroups, through this screen's navigation).
void openTogetherGroups(platform::ProviderContainer& container,
                        const common::Navigation& navigation);

class GroupLinkScreen : public QWidget {
    Q_OBJECT
public:
    // `code` as it came in the link.
    GroupLinkScreen(platform::ProviderContainer& container, common::Navigation navigation,
                    QString code, QWidget* parent = nullptr);
    ~GroupLinkScreen() override;

    bool notFound() const { return m_notFound; }
    const std::optional<QString>& error() const { return m_error; }

    QCoro::Task<> peek();
    QCoro::Task<> join();
    void open();

private:
    void rebuild();

    platform::ProviderContainer& m_container;
    common::Navigation m_navigation;
    QString m_code;
    bool m_signedIn = false;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    std::optional<std::string> m_accountId;
    std::optional<cloud::GroupPeek> m_peek;
    bool m_notFound = false;
    std::optional<QString> m_error;
    bool m_joining = false;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_page;
    std::optional<platform::Consumer> m_watch;
};

// The screen of "/join/:code".
QWidget* groupLinkScreen(const platform::ScreenContext& ctx);

}  // namespace quill::features::groups
