#pragma once

#include <stdexcept>
#include <string>

// The errors that the state container itself raises. Entries' own errors pass
// through unchanged: a plain entry whose builder throws rethrows that exception to
// every read and watch until it is rebuilt; an asynchronous entry holds it as its
// AsyncValue's error.
namespace quill::platform {

// Base of the container's own errors.
class StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An entry that must be replaced when the container is created was read without
// that replacement. The message is the entry's own (e.g. "Override in main()").
class MissingOverrideError : public StateError {
public:
    using StateError::StateError;
};

// Entries watch each other in a circle. The message names the circle, e.g.
// "Dependency cycle: a -> b -> a".
class DependencyCycleError : public StateError {
public:
    using StateError::StateError;
};

// A Ref was used after its build was replaced or its entry disposed (typically in a
// coroutine that resumed too late). Check Ref::mounted() after each co_await.
class DisposedRefError : public StateError {
public:
    using StateError::StateError;
};

}  // namespace quill::platform
