#pragma once

#include "platform/state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace quill::platform {
class Router;
}

// Incoming links in the running application. UI thread only.
namespace quill::app {

// Listens to the deep-link service (platform::appLinksProvider) for as long as it
// lives and opens every link it delivers: a start link starts its preset (by id,
// or the stored preset whose name fits the words best), any other link that
// routeForLink knows pushes its route on top of the current one (a browser's
// return to the calendar screen takes the place of that screen when it is the
// one shown), and anything else is ignored without a word. Made once by the root object, which it
// must not outlive; the container and the router must outlive it.
class CloudLinks : public QObject {
    Q_OBJECT
public:
    // Starts a stored preset from outside the screens.
    using StartPreset = std::function<QCoro::Task<>(std::string presetId)>;

    // `context` is the widget over which a failure of a start is shown.
    CloudLinks(platform::ProviderContainer& container, std::shared_ptr<platform::Router> router,
               StartPreset startPreset, QWidget* context);

    // Opens one link given as text (what the service delivers).
    void open(const QString& text);

private:
    QCoro::Task<> startNamed(QString words);

    platform::ProviderContainer& m_container;
    std::shared_ptr<platform::Router> m_router;
    StartPreset m_startPreset;
    QPointer<QWidget> m_context;
};

}  // namespace quill::app
