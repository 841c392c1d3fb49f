/*
 * The flag changes before the host is awaited, so a repeated call with the same value returns at
 * once meanwhile.
 */
#include "run/full_screen.h"

#include "run/desktop_host.h"

namespace quill::run {

QCoro::Task<> FullScreenNotifier::set(bool value) {
    if (value == state()) co_return;
    auto hold = keepAlive();
    setState(value);
    if (auto host = ref().read(desktopHostProvider)) co_await host->setFullScreen(value);
}

}  // namespace quill::run
