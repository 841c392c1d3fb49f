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
//   consumer.h            screens that rebuild when what they watch changes
//   timer_service.h       one-shot and periodic timers, real and fake
//
// Rules that hold for every kind of entry:
// - An entry is computed on first use and cached. It recomputes when an entry it
//   watched changes, lazily and in dependency order: one change that reaches an entry
//   along several paths recomputes it once, after everything it depends on.
// - Watchers and listeners are told only about real changes (operator== where the
//   value type has it); a recomputation that gives an equal value tells nobody.
// - Entries are kept for the life of the container unless declared with
//   {.autoDispose = true}; such an entry is disposed as soon as nothing watches or
//   listens to it, and built afresh on its next use.
// - Entries watching each other in a circle fail with DependencyCycleError.
// - Subscriptions are handles (Subscription, KeepAlive, Consumer) or tied to a
//   QObject: a destroyed owner is never called back.
// - Everything runs on the UI thread.

#include "platform/async_notifier.h"
#include "platform/async_value.h"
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
