/*
 * Turns SVG path data into a QPainterPath in one forward pass. Reader holds the position in the
 * text and hands out numbers and arc flags. parsePathData takes a command letter, or repeats the
 * last one when a number follows, reads its arguments and appends to the path, carrying the
 * current point, subpath start, last control point and previous command into the next round. Arcs
 * go through arcTo, which adds cubic curves. The first failed read ends the parse.
 */
#include "ui/path_data.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace quill::ui {

namespace {

// A cursor over text it does not own, so the text must outlive it. A failed number() or flag()
// moves past leading whitespace only, which leaves pos() at the character that did not fit.
class Reader {
public:
    explicit Reader(std::string_view s) : m_s(s) {}

    void skipSpace() {
        while (m_i < m_s.size() && isSpace(m_s[m_i])) ++m_i;
    }
    // Whitespace and at most one comma.
    void skipSeparator() {
        skipSpace();
        if (m_i < m_s.size() && m_s[m_i] == ',') {
            ++m_i;
            skipSpace();
        }
    }
    bool atEnd() {
        skipSpace();
        return m_i >= m_s.size();
    }
    // Gives '\0' at the end, so callers can compare without a bounds check; advance() has none and
    // must follow a peek that found a character.
    char peek() const { return m_i < m_s.size() ? m_s[m_i] : '\0'; }
    void advance() { ++m_i; }
    size_t pos() const { return m_i; }

    bool startsNumber() {
        skipSpace();
        const char c = peek();
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }

    // Finds the extent of the number by hand, then converts exactly that range. Numbers may touch:
    // "10-5" reads as 10 and -5, and "1.5.5" as 1.5 and .5.
    std::optional<double> number() {
        skipSpace();
        const size_t start = m_i;
        size_t i = m_i;
        if (i < m_s.size() && (m_s[i] == '+' || m_s[i] == '-')) ++i;
        size_t digits = 0;
        while (i < m_s.size() && isDigit(m_s[i])) ++i, ++digits;
        if (i < m_s.size() && m_s[i] == '.') {
            ++i;
            while (i < m_s.size() && isDigit(m_s[i])) ++i, ++digits;
        }
        if (digits == 0) return std::nullopt;
        if (i < m_s.size() && (m_s[i] == 'e' || m_s[i] == 'E')) {
            size_t j = i + 1;
            if (j < m_s.size() && (m_s[j] == '+' || m_s[j] == '-')) ++j;
            size_t expDigits = 0;
            while (j < m_s.size() && isDigit(m_s[j])) ++j, ++expDigits;
            // The exponent counts only if it has digits; otherwise the number ends before the 'e'.
            if (expDigits > 0) i = j;
        }
        const char* first = m_s.data() + start;
        // from_chars does not take a leading '+'.
        if (*first == '+') ++first;
        double value = 0;
        const auto [end, ec] = std::from_chars(first, m_s.data() + i, value);
        // Rejects values out of double's range, such as 1e999, and a conversion that stops short
        // of the scanned end.
        if (ec != std::errc() || end != m_s.data() + i || !std::isfinite(value))
            return std::nullopt;
        m_i = i;
        return value;
    }

    // An arc flag: a single '0' or '1', which may run straight into what follows.
    std::optional<bool> flag() {
        skipSpace();
        const char c = peek();
        if (c != '0' && c != '1') return std::nullopt;
        ++m_i;
        return c == '1';
    }

private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view m_s;
    size_t m_i = 0;
};

// Appends an elliptical arc as cubic Béziers (the endpoint-to-centre conversion
// of the SVG arc notes).
void arcTo(QPainterPath& path, QPointF from, double rx, double ry, double rotation, bool large,
           bool sweep, QPointF to) {
    // With equal endpoints the centre is undetermined, so nothing is drawn.
    if (from == to) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A zero radius gives a straight line, and the divisions below need both radii nonzero.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = rotation * M_PI / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, then turned into the ellipse's own axes. With the chord's midpoint as
    // origin, the arc runs from (x1, y1) to (-x1, -y1).
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the ellipse is too small to reach both endpoints, so both radii grow by the same
    // factor. From (0,0) to (10,0) with radii 2, lambda is 25/4 = 6.25 and the radii become 5.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After scaling, rounding can leave num slightly negative; the clamp keeps the square root
    // from giving NaN.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses of this size can pass through both endpoints; the sign picks the centre that
    // suits the two flags.
    if (large == sweep) coef = -coef;
    const double cx1 = coef * rx * y1 / ry;
    const double cy1 = -coef * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the shorter way round. A full turn is added or taken off when the sweep flag
    // asks for the other direction, so -90° with sweep set becomes 270°.
    if (!sweep && delta > 0) delta -= 2 * M_PI;
    if (sweep && delta < 0) delta += 2 * M_PI;

    // Pieces of at most a quarter turn keep the cubics close to the ellipse: 200° gives ceil(2.22)
    // = 3 pieces.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (M_PI / 2))));
    const double step = delta / segments;
    // Length of the control arms as a share of the derivative, about 0.5523 for a quarter turn.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        return QPointF(cx + rx * std::cos(t) * cosPhi - ry * std::sin(t) * sinPhi,
                       cy + rx * std::cos(t) * sinPhi + ry * std::sin(t) * cosPhi);
    };
    auto derivative = [&](double t) {
        return QPointF(-rx * std::sin(t) * cosPhi - ry * std::cos(t) * sinPhi,
                       -rx * std::sin(t) * sinPhi + ry * std::cos(t) * cosPhi);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const QPointF p1 = point(t), p2 = point(t2);
        const QPointF c1 = p1 + k * derivative(t);
        const QPointF c2 = p2 - k * derivative(t2);
        // The last piece ends on the given point itself, so rounding leaves no gap before the next
        // command.
        path.cubicTo(c1, c2, i + 1 == segments ? to : p2);
        t = t2;
    }
}

}  // namespace

PathDataResult parsePathData(std::string_view data, Qt::FillRule fillRule) {
    Reader r(data);
    QPainterPath path;
    path.setFillRule(fillRule);
    QPointF current, start, lastControl;
    char previous = '\0';
    bool closed = false;
    // Drops whatever was built so far and reports where reading stopped: 4 for "M 1 x".
    auto fail = [&]() { return PathDataResult{QPainterPath(), false, r.pos()}; };

    // Empty or blank data is valid and gives an empty path that still carries the fill rule.
    if (r.atEnd()) {
        PathDataResult empty;
        empty.path.setFillRule(fillRule);
        empty.ok = true;
        return empty;
    }
    char command = '\0';
    while (!r.atEnd()) {
        const char c = r.peek();
        if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos) {
            command = c;
            r.advance();
        } else if (command == '\0' || command == 'Z' || command == 'z' || !r.startsNumber()) {
            return fail();  // no command to repeat
        }
        // previous stays '\0' until a command completes, so this makes the data open with a move.
        if (previous == '\0' && command != 'M' && command != 'm') return fail();
        // After a close, drawing goes on from the closed subpath's start.
        if (closed && command != 'M' && command != 'm' && command != 'Z' && command != 'z')
            path.moveTo(current);
        closed = false;
        const bool rel = command >= 'a';
        // Fixed once per round: all the pairs of a relative curve count from the point where it
        // began, not from one another.
        const QPointF base = rel ? current : QPointF(0, 0);
        auto pair = [&]() -> std::optional<QPointF> {
            const auto x = r.number();
            if (!x) return std::nullopt;
            r.skipSeparator();
            const auto y = r.number();
            if (!y) return std::nullopt;
            r.skipSeparator();
            return QPointF(*x, *y) + base;
        };
        auto one = [&]() -> std::optional<double> {
            const auto v = r.number();
            if (v) r.skipSeparator();
            return v;
        };
        switch (command) {
            case 'M':
            case 'm': {
                const auto p = pair();
                if (!p) return fail();
                path.moveTo(*p);
                current = start = *p;
                // Further pairs after a move are lines.
                command = rel ? 'l' : 'L';
                previous = 'M';
                // Skips the assignment at the loop's end, which would record the line command. "m
                // 1 1 2 0" moves to (1,1), then draws a line to (3,1).
                continue;
            }
            case 'L':
            case 'l': {
                const auto p = pair();
                if (!p) return fail();
                path.lineTo(*p);
                current = *p;
                break;
            }
            case 'H':
            case 'h': {
                const auto v = one();
                if (!v) return fail();
                current = QPointF(rel ? current.x() + *v : *v, current.y());
                path.lineTo(current);
                break;
            }
            case 'V':
            case 'v': {
                const auto v = one();
                if (!v) return fail();
                current = QPointF(current.x(), rel ? current.y() + *v : *v);
                path.lineTo(current);
                break;
            }
            case 'C':
            case 'c': {
                const auto c1 = pair();
                // Each read depends on the one before, so after a failure nothing more is consumed
                // and the error position stays put.
                const auto c2 = c1 ? pair() : std::nullopt;
                const auto p = c2 ? pair() : std::nullopt;
                if (!p) return fail();
                path.cubicTo(*c1, *c2, *p);
                lastControl = *c2;
                current = *p;
                break;
            }
            case 'S':
            case 's': {
                const auto c2 = pair();
                const auto p = c2 ? pair() : std::nullopt;
                if (!p) return fail();
                const bool smooth =
                    std::string_view("CcSs").find(previous) != std::string_view::npos;
                // Mirrors the last control point through the current point, for a smooth join:
                // current (10,0) and control (8,4) give (12,-4). After any other kind of command
                // the current point itself is used.
                const QPointF c1 = smooth ? 2 * current - lastControl : current;
                path.cubicTo(c1, *c2, *p);
                lastControl = *c2;
                current = *p;
                break;
            }
            case 'Q':
            case 'q': {
                const auto c1 = pair();
                const auto p = c1 ? pair() : std::nullopt;
                if (!p) return fail();
                path.quadTo(*c1, *p);
                lastControl = *c1;
                current = *p;
                break;
            }
            case 'T':
            case 't': {
                const auto p = pair();
                if (!p) return fail();
                const bool smooth =
                    std::string_view("QqTt").find(previous) != std::string_view::npos;
                const QPointF c1 = smooth ? 2 * current - lastControl : current;
                path.quadTo(c1, *p);
                // The derived control point is stored, so a run of T commands keeps mirroring it.
                lastControl = c1;
                current = *p;
                break;
            }
            case 'A':
            case 'a': {
                const auto rx = one();
                const auto ry = rx ? one() : std::nullopt;
                const auto rot = ry ? one() : std::nullopt;
                if (!rot) return fail();
                // Flags are read as single characters because number() would swallow their
                // neighbours: "0110 10" is flags 0 and 1, then the point (10,10).
                const auto large = r.flag();
                if (!large) return fail();
                r.skipSeparator();
                const auto sweep = r.flag();
                if (!sweep) return fail();
                r.skipSeparator();
                const auto p = pair();
                if (!p) return fail();
                arcTo(path, current, *rx, *ry, *rot, *large, *sweep, *p);
                current = *p;
                break;
            }
            case 'Z':
            case 'z':
                path.closeSubpath();
                // Only noted here; the move back to the start waits for a drawing command, so a
                // final Z or a following M adds no extra move.
                closed = true;
                current = start;
                r.skipSeparator();
                break;
            default:
                return fail();
        }
        previous = command;
    }
    return PathDataResult{path, true, 0};
}

}  // namespace quill::ui
