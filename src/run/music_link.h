#pragma once

#include "engine/types.h"
#include "platform/machine.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace quill::run {

// Opens a link; resolves to whether it was opened.
using OpenLink = std::function<QCoro::Task<bool>(QUrl)>;

// Whether a link may be opened: a valid absolute https address with a host.
bool isOpenableLink(const QUrl& url);

// A link opener that checks each link again and hands it to `open` (the desktop's
// handler for links); anything but https gives false without reaching `open`.
// UI thread.
OpenLink checkedLinkOpener(platform::OpenUrl open);

// The function that opens a link: the checked opener over the machine's link
// handler; tests replace it.
inline const platform::Provider<OpenLink> openLinkProvider{
    [](platform::Ref& ref) -> OpenLink {
        return checkedLinkOpener(ref.read(platform::openUrlProvider));
    },
    {.name = "openLinkProvider"}};

// The music link of the running `period` to open now, or none: only when
// `openMusic` is on, the period has a link, at most 15 seconds of the period have
// passed (`elapsed`), and this period instance (the run's id and the period's
// index) has not been answered before in this process. A link that is not a valid
// https address gives none (and still counts as answered). UI thread only.
std::optional<QUrl> musicToOpen(const std::string& runId, const engine::Period& period,
                                bool openMusic, double elapsed);

}  // namespace quill::run
