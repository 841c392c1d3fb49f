#include "entry/app_entry.h"

#include "app/app_main.h"

#ifdef QUILL_TEST_SERVER_BUILD
#include <QUrl>
#endif

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"))) int quill_app_start(QWidget* host, int argc,
                                                                      const char* const* argv) {
    std::vector<std::string> args;
    args.reserve(argc > 0 ? static_cast<size_t>(argc) : 0);
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    quill::app::AppOptions options;
#ifdef QUILL_TEST_SERVER_BUILD
    // The test-server build of the program (never shipped): the walk names the
    // address of the test server it runs, which must be on this machine.
    const QUrl base(qEnvironmentVariable("QUILL_TEST_API_BASE"), QUrl::StrictMode);
    if (base.scheme() == QStringLiteral("http") && base.host() == QStringLiteral("127.0.0.1") &&
        base.path().isEmpty()) {
        options.apiBase = base.toString();
    }
    // The site the walk plays in the browser: any https address, never opened.
    const QUrl site(qEnvironmentVariable("QUILL_TEST_SITE_ADDRESS"), QUrl::StrictMode);
    if (site.scheme() == QStringLiteral("https") && !site.host().isEmpty() &&
        site.path().isEmpty()) {
        options.siteAddress = site.toString();
    }
#endif
    try {
        return quill::app::appMain(host, args, options);
    } catch (...) {
        return 1;
    }
}
