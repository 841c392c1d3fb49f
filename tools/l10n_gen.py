#!/usr/bin/env python3
"""Builds the catalogue interface and the catalogues of localised texts.

Reads every language's texts from <texts>/<locale>/*.json, checks them, and
writes into <out>/l10n/:

  app_localizations.h       the interface: one getter or method per key
  app_localizations.cpp     the members, as lookups into a catalogue's tables
  app_localizations_data.cpp  the texts of every language, one table each

The data format of a file: one JSON object whose members are keys.
  "key": "text"                                     a fixed text (getter)
  "key": {"params": [["name", "text"|"int"], ...],  a message with parameters
          "text": "<message>"}
  "key": {"sameAs": "otherKey"}                     the text of another key

A message uses {name} to insert a parameter, and
{name, plural, zero{..} one{..} two{..} few{..} many{..} other{..}} or
{name, select, case{..} ... other{..}} to choose a form; forms may nest.
A straight apostrophe followed by a brace quotes up to the next apostrophe,
and two apostrophes give one, as in the usual message syntax.

English ("en") is the reference: every other language must define exactly its
keys, with the same parameters and the same plural and select forms. A key that
repeats another in English repeats the same key in a translation unless the
translation's own files say otherwise. Any fault
stops the build with a message naming the file and the key.

With --expected, the list of every key of the interface (lines "key kind file")
is checked too: a key that English defines must be in the list, with the same
kind. Keys of the list may be missing only while some English file that is to
hold keys does not exist yet (never with --require-all).

Exit status: 0 on success, 1 on a refused catalogue, 2 on bad arguments.
"""

import argparse
import json
import os
import re
import sys

PLURAL_FORMS = ("zero", "one", "two", "few", "many", "other")
PARAM_TYPES = ("text", "int")
KEY_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")
PARAM_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")
CASE_RE = re.compile(r"^[A-Za-z0-9_\-]+$")
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
    "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export",
    "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
    "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t",
    "while", "xor", "xor_eq", "signals", "slots", "emit", "foreach", "forever",
}
# Names the interface itself uses; a key may not take them.
RESERVED_KEYS = {"localeName", "getterKeys", "methodKeys", "getterText", "methodCount"}
# Catalogue locales, in their fixed order, with the class that implements each.
LOCALES = [
    ("en", "AppLocalizationsEn"),
    ("en_XA", "AppLocalizationsEnXa"),
    ("ha", "AppLocalizationsHa"),
    ("ig", "AppLocalizationsIg"),
    ("pcm", "AppLocalizationsPcm"),
    ("yo", "AppLocalizationsYo"),
]
PSEUDO = "en_XA"


class Refusal(Exception):
    """A fault in the texts; the message names the file and the key."""


# ---------------------------------------------------------------- messages

class Text:
    def __init__(self, text):
        self.text = text


class Arg:
    def __init__(self, name):
        self.name = name


class Choice:
    def __init__(self, name, kind, forms):
        self.name = name  # the parameter that chooses
        self.kind = kind  # "plural" or "select"
        self.forms = forms  # list of (form name, list of nodes)


class MessageParser:
    """Parses the restricted message syntax into nodes."""

    def __init__(self, source, where):
        self.s = source
        self.i = 0
        self.where = where

    def fail(self, what):
        raise Refusal("%s: malformed message at character %d: %s" % (self.where, self.i, what))

    def parse(self):
        nodes = self.nodes(top=True)
        if self.i != len(self.s):
            self.fail("unexpected '}'")
        return nodes

    def nodes(self, top):
        out = []
        buf = []
        s = self.s
        while self.i < len(s):
            c = s[self.i]
            if c == "'":
                nxt = s[self.i + 1] if self.i + 1 < len(s) else ""
                if nxt == "'":
                    buf.append("'")
                    self.i += 2
                elif nxt in "{}":
                    end = s.find("'", self.i + 1)
                    if end < 0:
                        self.fail("quoted text without its closing apostrophe")
                    buf.append(s[self.i + 1:end])
                    self.i = end + 1
                else:
                    buf.append("'")
                    self.i += 1
            elif c == "{":
                if buf:
                    out.append(Text("".join(buf)))
                    buf = []
                out.append(self.placeholder())
            elif c == "}":
                if top:
                    self.fail("unexpected '}'")
                break
            else:
                buf.append(c)
                self.i += 1
        if buf:
            out.append(Text("".join(buf)))
        return out

    def skip_space(self):
        while self.i < len(self.s) and self.s[self.i] in " \t\n":
            self.i += 1

    def word(self):
        start = self.i
        while self.i < len(self.s) and (self.s[self.i].isalnum() or self.s[self.i] in "_-"):
            self.i += 1
        return self.s[start:self.i]

    def expect(self, ch):
        if self.i >= len(self.s) or self.s[self.i] != ch:
            self.fail("expected '%s'" % ch)
        self.i += 1

    def placeholder(self):
        self.expect("{")
        self.skip_space()
        name = self.word()
        if not name:
            self.fail("a placeholder without a parameter name")
        self.skip_space()
        if self.i < len(self.s) and self.s[self.i] == "}":
            self.i += 1
            return Arg(name)
        self.expect(",")
        self.skip_space()
        kind = self.word()
        if kind not in ("plural", "select"):
            self.fail("unknown form type '%s' (plural or select)" % kind)
        self.skip_space()
        self.expect(",")
        forms = []
        seen = set()
        while True:
            self.skip_space()
            if self.i < len(self.s) and self.s[self.i] == "}":
                self.i += 1
                break
            form = self.word()
            if not form:
                self.fail("expected a form name")
            if kind == "plural" and form not in PLURAL_FORMS:
                self.fail("unknown plural form '%s'" % form)
            if kind == "select" and not CASE_RE.match(form):
                self.fail("bad select case '%s'" % form)
            if form in seen:
                self.fail("form '%s' given twice" % form)
            seen.add(form)
            self.skip_space()
            self.expect("{")
            body = self.nodes(top=False)
            self.expect("}")
            forms.append((form, body))
        if "other" not in seen:
            self.fail("The 'other' case must be specified")
        return Choice(name, kind, forms)


def quote_text(text):
    """Writes fixed text back in the message syntax."""
    out = []
    for ch in text:
        if ch == "'":
            out.append("''")
        elif ch in "{}":
            out.append("'" + ch + "'")
        else:
            out.append(ch)
    return "".join(out)


def compile_nodes(nodes, index):
    """The message with parameters named by their position, for the runtime."""
    out = []
    for n in nodes:
        if isinstance(n, Text):
            out.append(quote_text(n.text))
        elif isinstance(n, Arg):
            out.append("{%d}" % index[n.name])
        else:
            forms = "".join("%s{%s}" % (f, compile_nodes(b, index)) for f, b in n.forms)
            out.append("{%d,%s,%s}" % (index[n.name], n.kind, forms))
    return "".join(out)


def walk(nodes):
    for n in nodes:
        yield n
        if isinstance(n, Choice):
            for _, body in n.forms:
                yield from walk(body)


def shape(nodes):
    """What a translation must keep: used parameters and every choice's forms."""
    used = set()
    choices = []
    for n in walk(nodes):
        if isinstance(n, (Arg, Choice)):
            used.add(n.name)
        if isinstance(n, Choice):
            choices.append((n.name, n.kind, tuple(sorted(f for f, _ in n.forms))))
    return used, sorted(choices)


# ---------------------------------------------------------------- entries

class Entry:
    """One key of one catalogue, as read from its file."""

    def __init__(self, key, file, params=None, text=None, nodes=None, same_as=None):
        self.key = key
        self.file = file
        self.params = params  # None for a getter, else list of (name, type)
        self.text = text  # a getter's fixed text
        self.nodes = nodes  # a method's parsed message
        self.same_as = same_as


def read_entry(key, value, file):
    where = "%s: key '%s'" % (file, key)
    if not KEY_RE.match(key):
        raise Refusal("%s: bad key name (lowerCamelCase letters and digits)" % where)
    if key in RESERVED_KEYS:
        raise Refusal("%s: the name is taken by the interface itself" % where)
    if isinstance(value, str):
        nodes = MessageParser(value, where).parse()
        if any(not isinstance(n, Text) for n in nodes):
            raise Refusal("%s: a text without parameters holds a placeholder; "
                          "declare \"params\" or quote the brace" % where)
        return Entry(key, file, text="".join(n.text for n in nodes))
    if not isinstance(value, dict):
        raise Refusal("%s: a key's value must be a text or an object" % where)
    if "sameAs" in value:
        if set(value) != {"sameAs"} or not isinstance(value["sameAs"], str):
            raise Refusal("%s: \"sameAs\" stands alone and names a key" % where)
        return Entry(key, file, same_as=value["sameAs"])
    if set(value) != {"params", "text"}:
        raise Refusal("%s: an object needs exactly \"params\" and \"text\"" % where)
    params = value["params"]
    if not isinstance(params, list) or not params:
        raise Refusal("%s: \"params\" must be a non-empty list" % where)
    names = []
    out = []
    for p in params:
        if (not isinstance(p, list) or len(p) != 2 or not isinstance(p[0], str)
                or p[1] not in PARAM_TYPES):
            raise Refusal("%s: each parameter is [\"name\", \"text\" or \"int\"]" % where)
        if not PARAM_RE.match(p[0]):
            raise Refusal("%s: bad parameter name '%s'" % (where, p[0]))
        if p[0] in names:
            raise Refusal("%s: parameter '%s' given twice" % (where, p[0]))
        names.append(p[0])
        out.append((p[0], p[1]))
    if not isinstance(value["text"], str):
        raise Refusal("%s: \"text\" must be a text" % where)
    nodes = MessageParser(value["text"], where).parse()
    types = dict(out)
    used = set()
    for n in walk(nodes):
        if isinstance(n, (Arg, Choice)):
            if n.name not in types:
                raise Refusal("%s: unknown parameter '%s'" % (where, n.name))
            used.add(n.name)
        if isinstance(n, Choice) and n.kind == "plural" and types[n.name] != "int":
            raise Refusal("%s: plural of '%s', which is not an int" % (where, n.name))
        if isinstance(n, Choice) and n.kind == "select" and types[n.name] != "text":
            raise Refusal("%s: select of '%s', which is not a text" % (where, n.name))
    unused = [n for n in names if n not in used]
    if unused:
        raise Refusal("%s: parameter '%s' is not used" % (where, unused[0]))
    return Entry(key, file, params=out, nodes=nodes)


def read_locale(folder):
    entries = {}
    files = sorted(f for f in os.listdir(folder) if f.endswith(".json"))
    for name in files:
        path = os.path.join(folder, name)
        try:
            with open(path, encoding="utf-8") as fh:
                data = json.load(fh, object_pairs_hook=pairs_checked(path))
        except json.JSONDecodeError as e:
            raise Refusal("%s: not valid JSON: %s" % (path, e))
        except UnicodeDecodeError as e:
            raise Refusal("%s: not UTF-8: %s" % (path, e))
        if not isinstance(data, dict):
            raise Refusal("%s: the file must hold one JSON object" % path)
        for key, value in data.items():
            if key in entries:
                raise Refusal("%s: key '%s' is already defined in %s"
                              % (path, key, entries[key].file))
            entries[key] = read_entry(key, value, path)
    return entries


def pairs_checked(path):
    def hook(pairs):
        seen = {}
        for k, v in pairs:
            if k in seen:
                raise Refusal("%s: key '%s' is defined twice in the file" % (path, k))
            seen[k] = v
        return seen
    return hook


def resolve(entries, key, trail=()):
    """Follows sameAs to the entry that holds the text; None when it is missing."""
    e = entries.get(key)
    if e is None:
        return None
    if e.same_as is None:
        return e
    if key in trail:
        raise Refusal("%s: key '%s' repeats itself through \"sameAs\"" % (e.file, key))
    return resolve(entries, e.same_as, trail + (key,))


# ---------------------------------------------------------------- checks

def read_expected(path):
    expected = {}
    with open(path, encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 3 or parts[1] not in ("getter", "method"):
                raise Refusal("%s:%d: expected 'key getter|method file'" % (path, number))
            expected[parts[0]] = (parts[1], parts[2])
    return expected


def check_english(en, folder, expected, require_all):
    """Resolves English; returns the keys of the interface and the ones left out."""
    present = {}
    for key, e in en.items():
        target = resolve(en, key)
        if target is None:
            if expected is not None and e.same_as in expected:
                owner = expected[e.same_as][1]
                if require_all or os.path.exists(os.path.join(folder, owner + ".json")):
                    raise Refusal("%s: key '%s' repeats '%s', which no file defines"
                                  % (e.file, key, e.same_as))
                continue  # its text arrives with the other file
            raise Refusal("%s: key '%s' repeats '%s', which no file defines"
                          % (e.file, key, e.same_as))
        present[key] = target
    if expected is None:
        return present, []
    for key, e in sorted(present.items()):
        if key not in expected:
            raise Refusal("%s: key '%s' is not a key of the interface" % (en[key].file, key))
        kind = "getter" if e.params is None else "method"
        if kind != expected[key][0]:
            raise Refusal("%s: key '%s' must be a %s" % (en[key].file, key, expected[key][0]))
    # Keys may be missing only while some file that is to hold keys is not written;
    # once every file exists, the interface has exactly the keys of the list.
    owners = sorted({owner for _, owner in expected.values()})
    absent = [o for o in owners if not os.path.exists(os.path.join(folder, o + ".json"))]
    missing = [key for key in sorted(expected) if key not in present]
    if missing and (require_all or not absent):
        key = missing[0]
        raise Refusal("%s: key '%s' is missing (%d keys missing)" % (
            os.path.join(folder, expected[key][1] + ".json"), key, len(missing)))
    return present, missing


def check_translation(locale, entries, english, en_entries):
    # A key that repeats another in English repeats the same key in a translation,
    # unless the translation names another one itself.
    for key, e in en_entries.items():
        if key in english and e.same_as is not None and key not in entries:
            entries[key] = Entry(key, os.path.join(locale, "(as in English)"), same_as=e.same_as)
    resolved = {}
    for key, e in entries.items():
        if key not in english:
            raise Refusal("%s: key '%s' is not an English key" % (e.file, key))
        target = resolve(entries, key)
        if target is None:
            raise Refusal("%s: key '%s' repeats '%s', which no file defines"
                          % (e.file, key, e.same_as))
        ref = english[key]
        if (ref.params is None) != (target.params is None):
            raise Refusal("%s: key '%s' differs from English: %s" % (
                e.file, key, "a text without parameters in English" if ref.params is None
                else "a message with parameters in English"))
        if ref.params is not None:
            if [t for _, t in target.params] != [t for _, t in ref.params]:
                raise Refusal("%s: key '%s' differs from English in its parameters"
                              % (e.file, key))
            index = {n: i for i, (n, _) in enumerate(target.params)}
            ref_index = {n: i for i, (n, _) in enumerate(ref.params)}
            used, choices = shape(target.nodes)
            ref_used, ref_choices = shape(ref.nodes)
            if {index[n] for n in used} != {ref_index[n] for n in ref_used}:
                raise Refusal("%s: key '%s' differs from English in the parameters it uses"
                              % (e.file, key))
            mine = sorted((index[n], k, f) for n, k, f in choices)
            theirs = sorted((ref_index[n], k, f) for n, k, f in ref_choices)
            if mine != theirs:
                raise Refusal("%s: key '%s' differs from English in its plural or select forms"
                              % (e.file, key))
        resolved[key] = target
    for key in sorted(english):
        if key not in resolved:
            raise Refusal("%s: key '%s' is missing" % (locale, key))
    return resolved


# ---------------------------------------------------------------- output

def cpp_string(text):
    """A UTF-16 literal of the text, ASCII-only source."""
    out = ['u"']
    for ch in text:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "?":
            out.append("\\?")  # no trigraphs
        elif 0x20 <= o < 0x7F:
            out.append(ch)
        elif o < 0x10000:
            out.append("\\u%04X" % o)
        else:
            out.append("\\U%08X" % o)
    out.append('"')
    return "".join(out)


def param_name(name):
    return name + "_" if name in CPP_KEYWORDS else name


def signature(e):
    parts = []
    for n, t in e.params:
        parts.append(("const QString& " if t == "text" else "int64_t ") + param_name(n))
    return ", ".join(parts)


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        fh.write(text)
    os.replace(tmp, path)


def generate(out, english, catalogues, missing):
    getters = sorted(k for k, e in english.items() if e.params is None)
    methods = sorted(k for k, e in english.items() if e.params is not None)
    classes = [(loc, cls) for loc, cls in LOCALES if loc == PSEUDO or loc in catalogues]

    h = []
    h.append("// Generated from the texts of src/l10n/texts by tools/l10n_gen.py. Do not edit.\n")
    h.append("#pragma once\n\n#include <QString>\n\n#include <cstddef>\n#include <cstdint>\n"
             "#include <memory>\n#include <span>\n\nnamespace quill::l10n {\n\n"
             "class CatalogueData;\n\n")
    h.append("// Number of keys of the interface: getters, methods and all.\n")
    h.append("inline constexpr std::size_t kGetterCount = %d;\n" % len(getters))
    h.append("inline constexpr std::size_t kMethodCount = %d;\n" % len(methods))
    h.append("inline constexpr std::size_t kKeyCount = %d;\n" % (len(getters) + len(methods)))
    h.append("// Keys of the full interface that no English file defines yet.\n")
    h.append("inline constexpr std::size_t kPendingKeyCount = %d;\n\n" % len(missing))
    h.append(
        "// The catalogue of every text the application shows, speaks or posts, in one\n"
        "// language: one getter per text without parameters and one method per text with\n"
        "// parameters, named by its key. Text parameters are inserted unchanged, whole\n"
        "// numbers as plain decimal digits; a count chooses a plural form. A catalogue is\n"
        "// immutable and may be shared freely; get one from lookupAppLocalizations or\n"
        "// current() (l10n/l10n.h). Any thread may read it.\n"
        "class AppLocalizations {\n"
        "public:\n"
        "    virtual ~AppLocalizations();\n"
        "    AppLocalizations(const AppLocalizations&) = delete;\n"
        "    AppLocalizations& operator=(const AppLocalizations&) = delete;\n\n"
        "    // The catalogue's locale name: \"en\", \"en_XA\", \"ha\", \"ig\", \"pcm\" or \"yo\".\n"
        "    const QString& localeName() const;\n\n"
        "    // The keys of the getters and of the methods, in the order of their indexes.\n"
        "    static std::span<const char* const> getterKeys();\n"
        "    static std::span<const char* const> methodKeys();\n"
        "    // The text of the getter at `index` of getterKeys() (for checks over all keys).\n"
        "    QString getterText(std::size_t index) const;\n\n"
        "    // One member per key, named by it; the English texts are in\n"
        "    // src/l10n/texts/en/*.json.\n")
    for k in getters:
        h.append("    QString %s() const;\n" % k)
    h.append("\n")
    for k in methods:
        h.append("    QString %s(%s) const;\n" % (k, signature(english[k])))
    h.append(
        "\nprotected:\n"
        "    explicit AppLocalizations(std::shared_ptr<const CatalogueData> data);\n\n"
        "private:\n"
        "    std::shared_ptr<const CatalogueData> m_data;\n"
        "};\n\n")
    for loc, cls in classes:
        base = "AppLocalizationsEn" if loc == PSEUDO else "AppLocalizations"
        h.append("// The catalogue of locale \"%s\".\n" % loc)
        if loc == "en":
            h.append("class %s : public %s {\npublic:\n    %s();\n\nprotected:\n"
                     "    explicit %s(std::shared_ptr<const CatalogueData> data);\n};\n\n"
                     % (cls, base, cls, cls))
        else:
            h.append("class %s final : public %s {\npublic:\n    %s();\n};\n\n"
                     % (cls, base, cls))
    h.append("// A new catalogue of a locale name (\"en\", \"en_XA\", \"ha\", ...), or null when\n"
             "// no catalogue of that name was generated. Any thread.\n"
             "std::shared_ptr<const AppLocalizations> makeAppLocalizations(const QString& localeName);\n\n")
    h.append("}  // namespace quill::l10n\n")

    c = []
    c.append("// Generated from the texts of src/l10n/texts by tools/l10n_gen.py. Do not edit.\n")
    c.append('#include "l10n/app_localizations.h"\n\n#include "l10n/catalogue_data.h"\n\n'
             "#include <utility>\n\nnamespace quill::l10n {\n\nnamespace {\n\n")
    c.append("const char* const kGetterKeys[] = {\n")
    c.extend('    "%s",\n' % k for k in getters)
    c.append("    nullptr};\n\nconst char* const kMethodKeys[] = {\n")
    c.extend('    "%s",\n' % k for k in methods)
    c.append("    nullptr};\n\n}  // namespace\n\n")
    c.append(
        "AppLocalizations::AppLocalizations(std::shared_ptr<const CatalogueData> data)\n"
        "    : m_data(std::move(data)) {}\n\n"
        "AppLocalizations::~AppLocalizations() = default;\n\n"
        "const QString& AppLocalizations::localeName() const { return m_data->localeName(); }\n\n"
        "std::span<const char* const> AppLocalizations::getterKeys() {\n"
        "    return {kGetterKeys, kGetterCount};\n}\n\n"
        "std::span<const char* const> AppLocalizations::methodKeys() {\n"
        "    return {kMethodKeys, kMethodCount};\n}\n\n"
        "QString AppLocalizations::getterText(std::size_t index) const {\n"
        "    return m_data->text(index);\n}\n\n")
    for i, k in enumerate(getters):
        c.append("QString AppLocalizations::%s() const { return m_data->text(%d); }\n" % (k, i))
    c.append("\n")
    for i, k in enumerate(methods):
        e = english[k]
        args = ", ".join("MessageArg(%s)" % param_name(n) for n, _ in e.params)
        c.append("QString AppLocalizations::%s(%s) const {\n    return m_data->format(%d, {%s});\n}\n"
                 % (k, signature(e), i, args))
    c.append("\n")
    for loc, cls in classes:
        if loc == "en":
            c.append("AppLocalizationsEn::AppLocalizationsEn() : AppLocalizations(catalogueData(\"en\")) {}\n"
                     "AppLocalizationsEn::AppLocalizationsEn(std::shared_ptr<const CatalogueData> data)\n"
                     "    : AppLocalizations(std::move(data)) {}\n")
        elif loc == PSEUDO:
            c.append("AppLocalizationsEnXa::AppLocalizationsEnXa()\n"
                     "    : AppLocalizationsEn(catalogueData(\"en_XA\")) {}\n")
        else:
            c.append("%s::%s() : AppLocalizations(catalogueData(\"%s\")) {}\n" % (cls, cls, loc))
    c.append("\nstd::shared_ptr<const AppLocalizations> makeAppLocalizations(const QString& localeName) {\n")
    for loc, cls in classes:
        c.append("    if (localeName == u\"%s\") return std::make_shared<const %s>();\n" % (loc, cls))
    c.append("    return nullptr;\n}\n")
    c.append("\n}  // namespace quill::l10n\n")

    d = []
    d.append("// Generated from the texts of src/l10n/texts by tools/l10n_gen.py. Do not edit.\n")
    d.append('#include "l10n/catalogue_data.h"\n\nnamespace quill::l10n {\n\nnamespace {\n\n')
    table_names = []
    for loc, _ in LOCALES:
        if loc not in catalogues:
            continue
        entries = catalogues[loc]
        ident = loc.replace("_", "")
        d.append("// Getters of \"%s\".\nconst char16_t* const kGetters_%s[] = {\n" % (loc, ident))
        for k in getters:
            d.append("    %s,\n" % cpp_string(entries[k].text))
        d.append("    nullptr};\n\n")
        d.append("// Methods of \"%s\", parameters named by position.\n"
                 "const char16_t* const kMethods_%s[] = {\n" % (loc, ident))
        for k in methods:
            e = entries[k]
            index = {n: i for i, (n, _) in enumerate(e.params)}
            d.append("    %s,\n" % cpp_string(compile_nodes(e.nodes, index)))
        d.append("    nullptr};\n\n")
        table_names.append((loc, ident))
    d.append("const RawCatalogue kCatalogues[] = {\n")
    for loc, ident in table_names:
        d.append('    {"%s", kGetters_%s, kMethods_%s},\n' % (loc, ident, ident))
    d.append("};\n\n}  // namespace\n\n")
    d.append("std::span<const RawCatalogue> rawCatalogues() { return kCatalogues; }\n\n"
             "}  // namespace quill::l10n\n")

    folder = os.path.join(out, "l10n")
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, "app_localizations.h"), "".join(h))
    write_if_changed(os.path.join(folder, "app_localizations.cpp"), "".join(c))
    write_if_changed(os.path.join(folder, "app_localizations_data.cpp"), "".join(d))


def run(texts, out, expected_path, require_all):
    en_folder = os.path.join(texts, "en")
    if not os.path.isdir(en_folder):
        raise Refusal("%s: the English texts are missing" % en_folder)
    known = {loc for loc, _ in LOCALES}
    for name in sorted(os.listdir(texts)):
        if os.path.isdir(os.path.join(texts, name)) and name not in known:
            raise Refusal("%s: not a catalogue locale" % os.path.join(texts, name))
    if os.path.isdir(os.path.join(texts, PSEUDO)):
        raise Refusal("%s: the pseudo-locale is derived from English, not written"
                      % os.path.join(texts, PSEUDO))
    en = read_locale(en_folder)
    expected = read_expected(expected_path) if expected_path else None
    english, missing = check_english(en, en_folder, expected, require_all)
    catalogues = {"en": english}
    for loc, _ in LOCALES:
        folder = os.path.join(texts, loc)
        if loc in ("en", PSEUDO) or not os.path.isdir(folder):
            continue
        catalogues[loc] = check_translation(folder, read_locale(folder), english, en)
    if out:
        generate(out, english, catalogues, missing)
    return english, missing


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--texts", required=True, help="folder of the locales' folders")
    ap.add_argument("--out", help="folder to write into (omit to check only)")
    ap.add_argument("--expected", help="list of every key: 'key getter|method file'")
    ap.add_argument("--require-all", action="store_true",
                    help="refuse any key of the list that English lacks")
    args = ap.parse_args(argv)
    try:
        english, missing = run(args.texts, args.out, args.expected, args.require_all)
    except Refusal as e:
        print("l10n_gen: error: %s" % e, file=sys.stderr)
        return 1
    if missing:
        print("l10n_gen: %d keys, %d still to come from files not written yet"
              % (len(english), len(missing)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
