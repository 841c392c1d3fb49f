#pragma once

// The state container, all in one include. Read the headers in this order:
//   provider_container.h  the container: read, listen, invalidate, overrides
//   ref.h                 what builders use: watch, read, listen, onDispose
//   provider.h            plain entries (Provider<T>)
//   notifier.h            notifier entries (Notifier<S>, NotifierProvider<N>)
//   provider_descriptor.h families (Family<Arg, P>)
//   select.h              watching one part of an entry (select)
//   async_value.h         loading / data / error values
//   future_provider.h     entries fed by a QCoro::Task or QFuture (FutureProvider<T>)
//   stream.h              a small stream type and its sources
//   stream_provider.h     entries that follow a stream (StreamProvider<T>)
//   async_notifier.h      notifiers with an asynchronous state (AsyncNotifier<S>)
//   await_value.h         waiting in a coroutine for an asynchronous entry to settle
//   consumer.h            screens that rebuild when what they watch changes
//   timer_service.h       one-shot and periodic timers, real and fake
//
// Rules that hold for every kind of entry:
// - An entry is computed on first use and cached. It recomputes when an entry it
//   watched changes, lazily and in dependency order: one change that reaches an entry
//   along several paths recomputes it once, after everything it depends on.
// - Watchers and listeners are told only about real changes (operator== where the
//   value type has it); a recomputation that gives an equal value tells nobody. Give
//   value types an operator== (records: `bool operator==(const X&) const = default;`);
//   shared pointers compare by address, so "unchanged" can be the same object.
// - Entries are kept for the life of the container unless declared with
//   {.autoDispose = true}; such an entry is disposed as soon as nothing watches or
//   listens to it, and built afresh on its next use.
// - Entries watching each other in a circle fail with DependencyCycleError.
// - Subscriptions are handles (Subscription, KeepAlive, Consumer) or tied to a
//   QObject: a destroyed owner is never called back.
// - Everything runs on the UI thread.
//
// The kinds of entry at a glance (declare them as `inline const` globals in the
// header of their area; the declaration is the entry's identity):
//
//   Provider<T>                   plain value computed from the container
//       inline const Provider<int> answerProvider{[](Ref& ref) { return 42; }};
//   Provider<T>::mustOverride     a service that start-up binds
//       inline const auto databaseProvider =
//           Provider<std::shared_ptr<AppDatabase>>::mustOverride("Override in main()");
//   NotifierProvider<N>           an object (N : Notifier<S>) whose state S is watched
//       inline const NotifierProvider<SettingsNotifier> settingsProvider;
//   FutureProvider<T>             one asynchronous load: AsyncValue<T>
//       inline const FutureProvider<Json> meProvider{
//           [](Ref ref) -> QCoro::Task<Json> { co_return co_await api(ref)->get("/me"); },
//           {.autoDispose = true}};
//   StreamProvider<T>             a value that follows a Stream<T>: AsyncValue<T>
//       inline const StreamProvider<QList<StoredPreset>> presetsProvider{
//           [](Ref& ref) { return ref.watch(databaseProvider)->watchPresets(); }};
//   AsyncNotifierProvider<N>      an object (N : AsyncNotifier<S>) with an async state
//   Family<Arg, P>                one entry of kind P per argument
//       inline const Family<QString, StreamProvider<std::optional<StoredPreset>>>
//           presetProvider{[](Ref& ref, const QString& id) { ... }};
//
// Using them:
//   container.read(p), container.listen(p, cb), container.invalidate(p),
//   container.read(p.notifier()).method(), ref.watch(p), ref.watch(p.select(f)),
//   Consumer(container, [](Ref& ref) { ... }) for screens,
//   co_await awaitValue(container, asyncEntry) in coroutines,
//   ProviderContainer({p.overrideWithValue(v), q.overrideWith(build)}) for start-up and tests.

#include "platform/async_notifier.h"
#include "platform/async_value.h"
#include "platform/await_value.h"
#include "platform/consumer.h"
#include "platform/future_provider.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"
#include "platform/provider_descriptor.h"
#include "platform/ref.h"
#include "platform/select.h"
#include "platform/state_errors.h"
#include "platform/stream.h"
#include "platform/stream_provider.h"
#include "platform/timer_service.h"
