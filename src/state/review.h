#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The review text of a session (the sessions row's review column): a JSON object
// whose "ratings" maps period indexes, written as decimal text, to 1..5 stars and
// whose "distractions" lists the epoch seconds of recorded distractions. Other
// keys are carried along by the writers. Pure functions; any thread.
namespace quill::state {

// The ratings, period index to stars. A missing or empty text, or any entry that
// does not read, gives the empty map as a whole. Never throws.
std::map<int, int> ratingsOf(const std::optional<std::string>& reviewText);

// The recorded distractions in stored order. A missing or empty text, or any
// element that is not a number, gives the empty list as a whole. Never throws.
std::vector<double> distractionsOf(const std::optional<std::string>& review);

// The review text with `times` added to its distractions: all times once each,
// ascending; the review's other keys keep their order (an existing
// "distractions" keeps its place). A review that does not read counts as an
// empty object. Never throws.
std::string addDistractions(const std::optional<std::string>& review,
                            const std::vector<double>& times);

}  // namespace quill::state
