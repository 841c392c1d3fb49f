#include "entry/app_entry.h"

#include "app/app_main.h"

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"))) int quill_app_start(QWidget* host, int argc,
                                                                        const char* const* argv) {
    std::vector<std::string> args;
    args.reserve(argc > 0 ? static_cast<size_t>(argc) : 0);
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    try {
        return quill::app::appMain(host, args);
    } catch (...) {
        return 1;
    }
}
