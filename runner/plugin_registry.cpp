/*
 * Keeps the fixed table of services and walks it in order, reporting each row to the caller's
 * registrar.
 */
#include "plugin_registry.h"

namespace runner {

const std::vector<PluginRow>& pluginTable() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid.
    static const std::vector<PluginRow> rows = {
        {QStringLiteral("deep_links")},
        {QStringLiteral("audio_playback")},
        {QStringLiteral("file_selector")},
        {QStringLiteral("push_core")},
        {QStringLiteral("secure_storage")},
        {QStringLiteral("text_to_speech")},
        {QStringLiteral("location")},
        {QStringLiteral("hot_keys")},
        {QStringLiteral("permissions")},
        {QStringLiteral("screen_info")},
        {QStringLiteral("crash_reports"), false},
        {QStringLiteral("share")},
        {QStringLiteral("sqlite_library")},
        {QStringLiteral("tray_icon")},
        {QStringLiteral("url_launcher")},
        {QStringLiteral("window_manager")},
    };
    return rows;
}

void registerAllPlugins(PluginRegistrar& registrar) {
    for (const PluginRow& row : pluginTable()) {
        registrar.obtain(row.name);
        // The crash_reports row has `registers` false, so one pass leaves a PluginList with 16
        // names obtained and 15 registered.
        if (row.registers) registrar.registered(row.name);
    }
}

}  // namespace runner
