#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// A location of the application: a path of segments and an optional query, as the
// router navigates by it ("/preset/abc/tasks", "/groups/g%2F1?asking=1").
//
// Locations are built from values, never by gluing text: every path segment and
// query value is percent-encoded, so an id or code that holds "/", "?", "#" or "%"
// stays one segment or one value and cannot change the route.
//
//     Location::of({"groups", groupId}, {{"asking", "1"}})   // "/groups/<id>?asking=1"
//     Location::parse(u"/room/ab%2Fc")->segments()             // {"room", "ab/c"}
//
// A value type; any thread.
namespace quill::platform {

class Location {
public:
    using Query = QList<QPair<QString, QString>>;

    Location() = default;

    // The location whose path is "/" followed by `segments` joined with "/", each
    // segment percent-encoded, and whose query holds `query` in order, names and
    // values percent-encoded. An empty list gives the path "/".
    static Location of(const QStringList& segments, const Query& query = {});

    // Reads a location as text: a path beginning with "/", then optionally "?" and
    // the query ("name=value" pairs joined by "&"); a "#" and what follows it is
    // dropped. Nothing when the text does not begin with "/" or when a segment,
    // name or value holds a bad percent escape ("%zz", a lone "%") or bytes that are
    // not UTF-8 once decoded.
    static std::optional<Location> parse(QStringView text);

    // The path as written, still encoded ("/groups/g%2F1").
    const QString& path() const { return m_path; }
    // The decoded segments of the path: "/a/b" gives {"a", "b"}; "/" gives {}; an
    // empty segment ("/room/", "//a") is kept as an empty text.
    const QStringList& segments() const { return m_segments; }
    // The decoded query pairs, in order.
    const Query& query() const { return m_query; }
    // The decoded value of the first query pair with this name, or nothing.
    std::optional<QString> queryValue(const QString& name) const;

    // The whole location as text, query included. Holds what the query carries
    // (tokens, codes): never log, store or show it; see displayPath().
    QString toString() const;
    // The path alone, safe to show or log (no query).
    QString displayPath() const { return m_path; }

    // Percent-encodes one path segment or query part: everything but the unreserved
    // characters A-Z a-z 0-9 "-" "." "_" "~" is escaped, as UTF-8.
    static QString encode(QStringView value);
    // Decodes percent escapes (UTF-8); nothing for a bad escape or bad UTF-8.
    static std::optional<QString> decode(QStringView text);

    bool operator==(const Location& other) const {
        return m_path == other.m_path && m_query == other.m_query;
    }

private:
    QString m_path = QStringLiteral("/");
    QStringList m_segments;
    Query m_query;
};

}  // namespace quill::platform
