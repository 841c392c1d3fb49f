#pragma once

#include "platform/provider_container.h"
#include "platform/ref.h"

#include <QObject>

#include <functional>
#include <memory>

// How a screen (or any object) rebuilds from the entries it watches. A Consumer runs
// its build function at once, recording what it watches through the Ref, and runs it
// again whenever one of those entries changes: once per change, after every entry in
// between is up to date, however many of its entries changed. What the build no
// longer watches is let go (an auto-disposed entry is disposed).
//
//     class PresetsScreen : public QWidget {
//     public:
//         explicit PresetsScreen(ProviderContainer& c) {
//             // ... make the controls that hold user input once, here ...
//             m_consumer.emplace(c, [this](Ref& ref) {
//                 const auto& presets = ref.watch(presetsProvider);   // AsyncValue<...>
//                 const bool dark = ref.watch(settingsProvider.select(&isDark));
//                 rebuildList(presets, dark);                         // the rebuilt part
//             });
//         }
//     private:
//         std::optional<Consumer> m_consumer;   // last member: destroyed first
//     };
//
// or, tied to a QObject's life:  Consumer::attach(c, widget, [widget](Ref& ref) {...});
//
// The build runs synchronously, at the end of the change that caused it; that change
// may come from a click on a widget that the build replaces. So a build removes the
// children it replaces with deleteLater(), never with delete.
//
// Destroying the Consumer (or its QObject) stops it at once: the build function is
// never called afterwards. The function should not throw; an error it lets out is
// logged, and what it watched before the error still triggers the next build. UI
// thread only.
namespace quill::platform {

class Consumer {
public:
    using Build = std::function<void(Ref&)>;

    // Runs `build` now and after each change of what it watched. The container must
    // outlive the consumer, or the consumer becomes inert when the container goes.
    Consumer(ProviderContainer& container, Build build);
    ~Consumer();
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    // A consumer owned by `owner`: it ends when `owner` is destroyed.
    static void attach(ProviderContainer& container, QObject* owner, Build build);

    // Runs the build function again now (after a change that no entry tracks).
    void rebuild();

private:
    std::weak_ptr<void> m_alive;
    detail::ElementBase* m_element = nullptr;
};

}  // namespace quill::platform
