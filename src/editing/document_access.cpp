/*
 * Finds places in a preset document and reads or replaces small values there. The finders are
 * templates over the document's constness, so the changing and the reading overloads share the
 * same checks, and each level is checked before the next is entered. A failed check ends in
 * missing(), which throws.
 */
#include "editing/document_access.h"

#include "editing/state_error.h"

namespace quill::editing::detail {
namespace {

// Being noreturn, it lets callers use the checked value straight after the test.
[[noreturn]] void missing() {
    throw StateError(kNoSuchPlace);
}

template <typename J>
J& element(J& list, int64_t position) {
    // The sign is tested first, as the cast would turn a negative position into a huge one.
    if (!list.is_array() || position < 0 || static_cast<size_t>(position) >= list.size()) {
        missing();
    }
    return list[static_cast<size_t>(position)];
}

template <typename J>
J& sequenceOf(J& doc) {
    if (!doc.is_object()) missing();
    auto it = doc.find("sequence");
    if (it == doc.end() || !it->is_array()) missing();
    return *it;
}

template <typename J>
J& groupOf(J& doc, int node) {
    J& group = element(sequenceOf(doc), node);
    if (!isGroup(group)) missing();
    auto body = group.find("body");
    if (body == group.end() || !body->is_array()) missing();
    return group;
}

template <typename J>
J& periodOf(J& doc, const SourceRef& ref) {
    // Looking up "body" with [] relies on groupOf having found it; on a changeable document a
    // missing key would otherwise be inserted.
    J& period = ref.body ? element(groupOf(doc, ref.node)["body"], *ref.body)
                         : element(sequenceOf(doc), ref.node);
    // A group is refused at either level, so a reference without a body index cannot name a group
    // as a period.
    if (!period.is_object() || isGroup(period)) missing();
    return period;
}

}  // namespace

bool isGroup(const Json& node) {
    if (!node.is_object()) return false;
    auto it = node.find("repeat");
    return it != node.end() && !it->is_null();
}

Json& nodesOf(Json& doc) {
    return sequenceOf(doc);
}
const Json& nodesOf(const Json& doc) {
    return sequenceOf(doc);
}

// The reference points into the document's list, so adding or removing nodes can invalidate it.
Json& nodeAt(Json& doc, int node) {
    return element(sequenceOf(doc), node);
}
const Json& nodeAt(const Json& doc, int node) {
    return element(sequenceOf(doc), node);
}

Json& groupAt(Json& doc, int node) {
    return groupOf(doc, node);
}
const Json& groupAt(const Json& doc, int node) {
    return groupOf(doc, node);
}

Json& bodyAt(Json& doc, int node, int body) {
    return element(groupOf(doc, node)["body"], body);
}

Json& periodIn(Json& doc, const SourceRef& ref) {
    return periodOf(doc, ref);
}
const Json& periodIn(const Json& doc, const SourceRef& ref) {
    return periodOf(doc, ref);
}

std::optional<int64_t> wholeAt(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return json::wholeNumber(*it);
}

// The result is a copy: changes reach the document only when the caller stores them, for instance
// with putList.
Json listAt(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return Json::array();
    if (!it->is_array()) missing();
    return *it;
}

void putList(Json& object, const char* key, Json list) {
    if (list.empty()) {
        object.erase(key);
    } else {
        object[key] = std::move(list);
    }
}

bool indexIs(const Json& entry, int64_t index) {
    // An entry without a whole number here gives an empty optional, which equals no index.
    return wholeAt(entry, "index") == index;
}

bool roundIs(const Json& entry, int64_t round) {
    return wholeAt(entry, "round") == round;
}

bool skips(const Json& entry) {
    if (!entry.is_object()) return false;
    auto it = entry.find("skip");
    // Only the boolean true counts; a number or a string does not.
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::string> referenceKey(const Json& value) {
    // ^\{([a-z][A-Za-z0-9]{0,19})\}$
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // The two braces and a key of 1 to 20 characters make 3 to 22 in all, so key[0] below exists.
    // "{focusLength}" has 13 and gives a key of 11.
    if (text.size() < 3 || text.size() > 22 || text.front() != '{' || text.back() != '}') {
        return std::nullopt;
    }
    const std::string key = text.substr(1, text.size() - 2);
    if (key[0] < 'a' || key[0] > 'z') return std::nullopt;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return std::nullopt;
    }
    return key;
}

JsonPtr sameOrNew(const JsonPtr& doc, Json result) {
    // An edit that changes nothing keeps the same pointer. The document must not be null, as it is
    // dereferenced here.
    if (result == *doc) return doc;
    return makeJson(std::move(result));
}

}  // namespace quill::editing::detail
