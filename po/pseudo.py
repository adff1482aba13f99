#!/usr/bin/env python3
"""Makes a developer's language from the game's template: `long` says every text about 40 %
longer in accented letters, `rtl` says it right to left. Neither is offered to players; they
show, with --language, where a layout would break in a real translation.

    pseudo.py long|rtl CODE TEMPLATE.pot OUT.po
"""
import math
import re
import sys

ACCENTED = dict(zip(
    "ACDEGHIJKLNORSTUWYZacdeghijklnorstuwyz",
    "ÅÇÐÉĜĤÎĴĶĻÑÖŔŠŢÜŴÝŽåçðéĝĥîĵķļñöŕšţüŵýž"))
# Filler words that stretch a line to its longer length, in the line's own case.
FILLER = "ÖÑÉ ŢŴÖ ŢĤŔÉÉ FÖÜŔ FÎVÉ ŠÎX ŠÉVÉÑ ÉÎĜĤŢ ÑÎÑÉ ŢÉÑ".split()
# A printf place (%d, %2$s, %%) keeps its letters: the game fills it in.
PLACE = re.compile(r"%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?[a-zA-Z%]")
RLM, RLO, PDF = "\u200f", "\u202e", "\u202c"
NAMES = {"long": "Łöñĝ ţéxţ", "rtl": "Ŕîĝĥţ ţö ļéƒţ"}


def pieces(line):
    """The line's words and places in turn, as (is_place, text)."""
    at = 0
    for m in PLACE.finditer(line):
        if m.start() > at:
            yield False, line[at:m.start()]
        yield True, m.group(0)
        at = m.end()
    if at < len(line):
        yield False, line[at:]


def longer(line):
    if not line.strip():
        return line
    said = "".join(p if place else "".join(ACCENTED.get(c, c) for c in p) for place, p in pieces(line))
    want = math.ceil(len(line) * 1.4)
    words_only = PLACE.sub("", line)
    upper = words_only.upper() == words_only
    words, i = [], 0
    while len(said) + 2 + len(" ".join(words)) + (1 if words else 0) < want:
        w = FILLER[i % len(FILLER)]
        words.append(w if upper else w.lower())
        i += 1
    return "[" + said + (" " + " ".join(words) if words else "") + "]"


def backwards(line):
    # Each run of words is forced right to left; the places stay outside so numbers read as numbers.
    out = []
    for place, p in pieces(line):
        if place or not p.strip():
            out.append(p)
        else:
            lead = p[:len(p) - len(p.lstrip())]
            trail = p[len(p.rstrip()):]
            out.append(lead + RLO + p.strip() + PDF + trail)
    return RLM + "".join(out) + RLM if line else line


def say(kind, text):
    change = longer if kind == "long" else backwards
    return "\n".join(change(line) for line in text.split("\n"))


def unquote(s):
    s = s.strip()
    assert s.startswith('"') and s.endswith('"'), s
    body = s[1:-1]
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}.get(m.group(1), m.group(1)), body)


def quote(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
    lines = escaped.split("\n")
    parts = [l + "\\n" for l in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    if len(parts) <= 1:
        return '"' + (parts[0] if parts else "") + '"'
    return '""\n' + "\n".join('"' + p + '"' for p in parts)


def entries(pot):
    """Each message of the template as a dict of its fields (msgctxt, msgid, msgid_plural)."""
    entry, field = {}, None
    for raw in pot.splitlines() + [""]:
        line = raw.strip()
        if not line:
            if "msgid" in entry:
                yield entry
            entry, field = {}, None
        elif line.startswith("#,"):
            # The flags (c-format): msgfmt --check then holds the places to the source's.
            entry["flags"] = line
        elif line.startswith("#"):
            continue
        elif line.startswith('"'):
            if field:
                entry[field] += unquote(line)
        else:
            key, _, value = line.partition(" ")
            field = key if key in ("msgctxt", "msgid", "msgid_plural") else None
            if field:
                entry[field] = unquote(value)


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in NAMES:
        sys.exit("usage: pseudo.py long|rtl CODE TEMPLATE.pot OUT.po")
    kind, code, pot_path, out_path = sys.argv[1:]
    with open(pot_path, encoding="utf-8") as f:
        pot = f.read()
    header = {"Project-Id-Version": "dialbrawl", "PO-Revision-Date": "2027-01-02 12:00+0000",
              "Last-Translator": "pseudo.py", "Language-Team": "none", "Language": code, "MIME-Version": "1.0",
              "Content-Type": "text/plain; charset=UTF-8", "Content-Transfer-Encoding": "8bit",
              "Plural-Forms": "nplurals=2; plural=(n != 1);"}
    out = ['msgid ""', 'msgstr ""'] + ['"%s: %s\\n"' % field for field in header.items()] + [""]
    for e in entries(pot):
        if e["msgid"] == "":
            continue
        if "flags" in e:
            out.append(e["flags"])
        if "msgctxt" in e:
            out.append("msgctxt " + quote(e["msgctxt"]))
        out.append("msgid " + quote(e["msgid"]))
        if e.get("msgctxt") == "language name":
            out.append("msgstr " + quote(NAMES[kind]))
        elif "msgid_plural" in e:
            out.append("msgid_plural " + quote(e["msgid_plural"]))
            out.append("msgstr[0] " + quote(say(kind, e["msgid"])))
            out.append("msgstr[1] " + quote(say(kind, e["msgid_plural"])))
        else:
            out.append("msgstr " + quote(say(kind, e["msgid"])))
        out.append("")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
