#pragma once

#include "engine/json.h"
#include "platform/state.h"

#include <QCoroTask>
#include <QString>

#include <string>

// Starting a stored preset from outside the program's own screens: a start
// link, the tray menu or the global key. UI thread only.
namespace quill::surfaces {

// What a start from outside needs of the app's navigation. The router and the
// preset screens' shared start-a-session flow provide it.
class OutsideStartHost {
public:
    virtual ~OutsideStartHost() = default;
    // The router's current location, such as "/run".
    virtual QString location() const = 0;
    // Pushes a route onto the current tab's stack.
    virtual void push(const QString& path) = 0;
    // Replaces the current location.
    virtual void go(const QString& path) = 0;
    // Whether the router's navigator has a current, mounted context.
    virtual bool hasMountedContext() const = 0;
    // The shared start-a-session flow in that context: asks for parameter
    // values, asks before ending a running session, starts the run and opens "/run".
    virtual QCoro::Task<> startSession(JsonPtr definition, std::string name,
                                       std::string presetId) = 0;
};

// Starts the stored preset `presetId`, once the user has finished onboarding
// (before that nothing happens). A running session of that preset is shown
// instead ("/run"); an unknown preset, or one whose document does not expand,
// opens the presets tab ("/focus"). The id is only compared with the stored
// presets' ids. A failing presets entry reaches the caller. Holds `container`
// and `host` only while it runs; both must outlive it.
QCoro::Task<> startPresetFromOutside(platform::ProviderContainer& container, OutsideStartHost& host,
                                     std::string presetId);

}  // namespace quill::surfaces
