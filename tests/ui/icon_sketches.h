/*
 * Holds two constant tables of vector drawings, written as path strings in which a capital command
 * takes absolute coordinates and a small one takes steps from the current point. The rows are
 * filled by position, so the order of the struct's fields is part of the format, and a row that
 * stops early gets the default width and caps. One table holds one-colour glyphs; the other splits
 * a ring into coloured parts that meet end to end. Both are inline constants, so the files that
 * include the header share a single copy.
 */
#pragma once

// The source drawings of the kit's glyphs: each glyph is a set of centre lines
// stroked with round caps and joins, plus filled shapes, on the 24-unit box. The
// icon art test turns them into the filled outlines of src/ui/focus_icons.g.cpp
// (run it with QUILL_WRITE_ICONS=1 to rewrite that file after changing a drawing).

struct IconSketch {
    // No name occurs twice within a table. Some rows are two states of one control and repeat the
    // same outline, boxOn with boxOff and heart with heartOn, so a change to one outline belongs
    // in the other too, or the shape would jump when the state changes.
    const char* name;
    // The stroke reaches half its width to each side of these lines and past their open ends. In
    // "add" the upright runs from y 5 to 19, so at width 2 it covers 4 to 20. Keep that margin
    // when moving a line towards the edge: the icon test allows a finished outline only half a
    // unit outside the 24-unit box.
    const char* strokes;  // path data of centre lines
    // Filled shapes get no margin from the stroke: the calendar's "M7 13.5h3v3H7Z" stays a square
    // of 3 units. Rows such as play, stop and heartOn give the same outline here and in the
    // strokes, so the inside is solid while the stroke rounds the corners and adds half its width
    // around them.
    const char* fills;    // path data of filled shapes
    // The width is in units of the 24-unit box, so it scales with the icon. The pause bars use
    // 3.5: centred on x 8.5 and 15.5 they cover 6.75 to 10.25 and 13.75 to 17.25, which leaves a
    // gap as wide as a bar.
    double width = 2;     // stroke width
    // The logo's parts set this because each shares an end point with the next, as blue and green
    // do at 17.74 16.82. A round cap would run 1.75 units, half of 3.5, over the neighbour's
    // colour. The field comes after the width, so a row that sets it must also spell out its
    // width.
    bool flatCaps = false;
};

// Circle helpers are written out as two arcs: "M cx-r cy a r r 0 1 0 2r 0 a r r 0 1 0 -2r 0 Z".
inline const IconSketch kIconSketches[] = {
    {"play", "M8 5.5L18.5 12L8 18.5Z", "M8 5.5L18.5 12L8 18.5Z"},
    {"pause", "M8.5 6v12 M15.5 6v12", "", 3.5},
    {"skip", "M6 6.5L14.5 12L6 17.5Z M18 6v12", "M6 6.5L14.5 12L6 17.5Z"},
    {"stop", "M7 7h10v10H7Z", "M7 7h10v10H7Z"},
    {"add", "M12 5v14 M5 12h14", ""},
    {"remove", "M5 12h14", ""},
    {"check", "M5 12.5l4.5 4.5L19 7.5", ""},
    {"close", "M6.5 6.5l11 11 M17.5 6.5l-11 11", ""},
    {"edit",
     "M4.5 19.5l1-4.2L15.8 5a1.6 1.6 0 0 1 2.3 0l.9.9a1.6 1.6 0 0 1 0 2.3L8.7 18.5Z "
     "M13.8 7l3.2 3.2",
     ""},
    {"dnd", "M3 12a9 9 0 1 0 18 0a9 9 0 1 0 -18 0Z M8 12h8", ""},
    {"music", "M9 17.5V6l10-2v11.5",
     "M4 17.5a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0 -5 0Z M14 15.5a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0 -5 "
     "0Z"},
    {"repeat",
     "M16.5 3.5l3 3-3 3 M4.5 11.5v-2a3 3 0 0 1 3-3h12 M7.5 20.5l-3-3 3-3 "
     "M19.5 12.5v2a3 3 0 0 1-3 3h-12",
     ""},
    {"schedule", "M3 12a9 9 0 1 0 18 0a9 9 0 1 0 -18 0Z M12 7v5l3.5 2", ""},
    {"keyboard", "M3 6.5h18v11H3Z M6.5 10h1 M10 10h1 M13.5 10h1 M17 10h.5 M8 14h8", ""},
    {"water", "M12 3.5C12 3.5 6 10 6 14.5a6 6 0 0 0 12 0C18 10 12 3.5 12 3.5Z", ""},
    {"timer", "M4 13.5a8 8 0 1 0 16 0a8 8 0 1 0 -16 0Z M10 2.5h4 M12 13.5v-4 M18.3 7.2l1.4-1.4",
     ""},
    {"calendar", "M4 6h16v14H4Z M4 10.5h16 M8.5 3.5v4 M15.5 3.5v4", "M7 13.5h3v3H7Z"},
    {"history", "M4.2 15A8.5 8.5 0 1 0 5.4 7.2 M4.5 3.5v4.2h4.2 M12 8v4.5l3 2", ""},
    {"back", "M15 5l-7 7 7 7", ""},
    {"chevron", "M9.5 5.5l6.5 6.5-6.5 6.5", ""},
    {"more", "",
     "M3.2 12a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0 -3.6 0Z M10.2 12a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 "
     "0 -3.6 0Z M17.2 12a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0 -3.6 0Z"},
    {"share",
     "M15.5 5.5a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0 -5 0Z M3.5 12a2.5 2.5 0 1 0 5 0a2.5 2.5 0 "
     "1 0 -5 0Z M15.5 18.5a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0 -5 0Z M8.2 10.8l7.6-4.1 "
     "M8.2 13.2l7.6 4.1",
     ""},
    {"battery", "M2.5 7.5h16v9h-16Z M21.5 10.5v3", "M5 10h6.5v4H5Z"},
    {"bell", "M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15Z M10 20.5h4", ""},
    {"boxOn", "M4 4h16v16H4Z M8 12.2l2.8 2.8L16.2 9.5", ""},
    {"boxOff", "M4 4h16v16H4Z", ""},
    {"checkCircle", "M3 12a9 9 0 1 0 18 0a9 9 0 1 0 -18 0Z M8 12.5l2.8 2.8L16 9.8", ""},
    {"ambient", "M4 10v4 M8 6.5v11 M12 9v6 M16 4v16 M20 10v4", ""},
    {"eye",
     "M2.5 12C4.5 8 8 5.5 12 5.5S19.5 8 21.5 12C19.5 16 16 18.5 12 18.5S4.5 16 2.5 12Z "
     "M9 12a3 3 0 1 0 6 0a3 3 0 1 0 -6 0Z",
     ""},
    {"vibrate", "M8 4h8v16H8Z M4.5 9v6 M19.5 9v6 M1.8 10.5v3 M22.2 10.5v3", "", 1.8},
    {"lock", "M5 11h14v10H5Z M8 11V7.5a4 4 0 0 1 8 0V11", "M11 15h2v2.5h-2Z"},
    {"info", "M3 12a9 9 0 1 0 18 0a9 9 0 1 0 -18 0Z M12 11v5.5",
     "M10.8 7.7a1.2 1.2 0 1 0 2.4 0a1.2 1.2 0 1 0 -2.4 0Z"},
    {"people",
     "M5.5 8a3.5 3.5 0 1 0 7 0a3.5 3.5 0 1 0 -7 0Z M2.5 20a6.5 6.5 0 0 1 13 0 "
     "M15.5 4.7a3.5 3.5 0 0 1 0 6.6 M17.5 14.2a6.5 6.5 0 0 1 4 5.8",
     ""},
    {"account", "M8 8a4 4 0 1 0 8 0a4 4 0 1 0 -8 0Z M4 20.5a8 8 0 0 1 16 0", ""},
    {"flag", "M5.5 21V3.5 M5.5 4.5h12l-2.5 4 2.5 4h-12", ""},
    {"moon", "M19.5 14.5A8 8 0 1 1 9.5 4.5a6.5 6.5 0 0 0 10 10Z", ""},
    {"web", "M3 5h18v14H3Z M3 9h18",
     "M5.2 7a.8.8 0 1 0 1.6 0a.8.8 0 1 0 -1.6 0Z M7.7 7a.8.8 0 1 0 1.6 0a.8.8 0 1 0 -1.6 0Z"},
    {"headphones", "M4 17v-5a8 8 0 0 1 16 0v5 M4 14h3v6H4Z M17 14h3v6h-3Z",
     "M4 14h3v6H4Z M17 14h3v6h-3Z"},
    {"bars", "M5 20v-7 M10 20V5 M15 20v-9 M20 20v-4", "", 2.5},
    {"radio",
     "M3 9h18v11H3Z M7 9l10-5 M6.5 13h4 M6.5 16.5h4 "
     "M13.5 14.7a2.3 2.3 0 1 0 4.6 0a2.3 2.3 0 1 0 -4.6 0Z",
     ""},
    {"pip", "M3 5h18v14H3Z", "M12 11.5h6.5v5H12Z"},
    {"expand", "M4 9V4h5 M15 4h5v5 M20 15v5h-5 M9 20H4v-5", ""},
    {"rain",
     "M7 15a3.5 3.5 0 0 1-.3-7A5.5 5.5 0 0 1 17.2 7 4 4 0 0 1 17 15Z "
     "M8.5 18.5l-1 2 M12.5 18.5l-1 2 M16.5 18.5l-1 2",
     ""},
    {"stream", "M3 9c2-2 4-2 6 0s4 2 6 0 4-2 6 0 M3 15c2-2 4-2 6 0s4 2 6 0 4-2 6 0", ""},
    {"ocean",
     "M2.5 16c1.6-1.6 3.2-1.6 4.8 0s3.2 1.6 4.8 0 3.2-1.6 4.8 0 3.2 1.6 4.6 0 "
     "M2.5 20c1.6-1.6 3.2-1.6 4.8 0s3.2 1.6 4.8 0 3.2-1.6 4.8 0 3.2 1.6 4.6 0 "
     "M4 12.5C5 7 10 4 15 5.5c-2.5.5-4 2.5-3 5.5",
     ""},
    {"forest", "M8 3.5L3.5 12h9Z M8 12v8 M16 7.5l-4 7.5h8Z M16 15v5 M2.5 20h19", ""},
    {"piano", "M3 5h18v14H3Z M8 13v6 M12 5v14 M16 13v6", "M6.6 5h2.8v8H6.6Z M14.6 5h2.8v8h-2.8Z"},
    {"myMusic", "M7.5 3.5h13v13h-13Z M3.5 7.5v13h13 M15 6.5v6.5 M15 6.5h2.5",
     "M11 13a2 2 0 1 0 4 0a2 2 0 1 0 -4 0Z"},
    {"soundOff", "M4 9h3.5L12 5v14l-4.5-4H4Z M16 9.5l5 5 M21 9.5l-5 5", ""},
    {"retry", "M19.5 12.5A7.5 7.5 0 1 1 17.3 7 M19.5 3.5v4.5H15", ""},
    {"download", "M12 4v11 M7 10.5l5 4.5 5-4.5 M5 20h14", ""},
    {"phone", "M7 3h10v18H7Z M11 17.5h2", ""},
    {"computer", "M3 4h18v12H3Z M9 20h6 M12 16v4", ""},
    {"extension",
     "M4 7h4.5a2.5 2.5 0 0 1 5 0H18v4.5a2.5 2.5 0 0 1 0 5V21H4v-4.5a2.5 2.5 0 0 0 "
     "0-5Z",
     ""},
    {"signOut", "M10 4H5v16h5 M14.5 8l4 4-4 4 M18.5 12H9.5", ""},
    {"heart", "M12 20s-8-4.8-8-10.5A4.4 4.4 0 0 1 12 7a4.4 4.4 0 0 1 8 2.5C20 15.2 12 20 12 20Z",
     ""},
    {"heartOn", "M12 20s-8-4.8-8-10.5A4.4 4.4 0 0 1 12 7a4.4 4.4 0 0 1 8 2.5C20 15.2 12 20 12 20Z",
     "M12 20s-8-4.8-8-10.5A4.4 4.4 0 0 1 12 7a4.4 4.4 0 0 1 8 2.5C20 15.2 12 20 12 20Z"},
    {"copy", "M8.5 8.5h11.5v11.5H8.5Z M15.5 8.5V4H4v11.5h4.5", ""},
    {"search", "M4 10.5a6.5 6.5 0 1 0 13 0a6.5 6.5 0 1 0 -13 0Z M15.3 15.3L20 20", ""},
};

// The four coloured parts of the sign-in logo, drawn as a ring letter G.
inline const IconSketch kGoogleSketches[] = {
    {"blue", "M17.74 16.82A7.5 7.5 0 0 0 19.5 12", "M12 10.25h9.25v3.5H12Z", 3.5, true},
    {"green", "M5.5 15.75A7.5 7.5 0 0 0 17.74 16.82", "", 3.5, true},
    {"yellow", "M4.95 9.43A7.5 7.5 0 0 0 5.5 15.75", "", 3.5, true},
    {"red", "M17.74 7.18A7.5 7.5 0 0 0 4.95 9.43", "", 3.5, true},
};
