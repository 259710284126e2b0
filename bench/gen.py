#!/usr/bin/env python3
"""Writes large, deterministic folio source documents for the benchmark.

    gen.py KIND SIZE OUT     SIZE in bytes, or with a suffix: 512K, 8M
    gen.py bibentries N OUT  a bibliography block of exactly N entries
    gen.py deeplevels N OUT  one nested list indented N levels deep and back

Each kind is built from a pool of blocks made once from a fixed seed, then
picked in a seeded order until the size is reached, so the same arguments
always give the same bytes and generating 64 MB takes a moment only.
"""

import random
import sys

SYLLABLES = ["ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ba", "de", "fi",
             "go", "hu", "je", "pa", "qui", "re", "so", "tu", "xe", "zo", "an",
             "el", "in", "or", "um", "ter", "gal", "mon", "pri"]


def words(rng, n=600):
    out = set()
    while len(out) < n:
        out.add("".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4))))
    return sorted(out)


class Pool:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.words = words(self.rng)

    def word(self):
        return self.rng.choice(self.words)

    def phrase(self, lo, hi):
        return " ".join(self.word() for _ in range(self.rng.randint(lo, hi)))

    def cap(self):
        w = self.word()
        return w[0].upper() + w[1:]


# Running text: emphasis of every kind, the escaped characters, command
# words, citations, the inverted marks and hard line breaks.
DECOR = [
    lambda p, w: "*" + w + "*",
    lambda p, w: "**" + w + "**",
    lambda p, w: "__" + w + "__",
    lambda p, w: "_" + w + "_",
    lambda p, w: "~~" + w + "~~",
    lambda p, w: w + " [" + str(p.rng.randint(1, 99)) + "]",
    lambda p, w: str(p.rng.randint(1, 99)) + "%",
    lambda p, w: w + " & " + p.word(),
    lambda p, w: "$" + str(p.rng.randint(1, 999)),
    lambda p, w: "#" + str(p.rng.randint(1, 9)),
    lambda p, w: w + "'s",
    lambda p, w: "a<b",
    lambda p, w: "c>d",
    lambda p, w: w + "\\" + p.word(),
    lambda p, w: "{" + w + "}",
    lambda p, w: "x^2",
    lambda p, w: "~" + w,
    lambda p, w: "snake_case_" + w,
    lambda p, w: "\u00a1" + w + "!",
    lambda p, w: "\u00bf" + w + "?",
]


def text_line(p, lo=8, hi=16):
    out = []
    for i in range(p.rng.randint(lo, hi)):
        w = p.word()
        if i == 0:
            w = w[0].upper() + w[1:]
        elif p.rng.random() < 0.25:
            w = p.rng.choice(DECOR)(p, w)
        out.append(w)
    line = " ".join(out) + "."
    if p.rng.random() < 0.1:
        line += "  "
    return line


def prose_block(p):
    lines = []
    r = p.rng.random()
    if r < 0.3:
        lines.append("#" * p.rng.randint(1, 5) + " " + p.cap() + " " + p.phrase(1, 4))
        lines.append("")
    elif r < 0.32:
        lines.append("---")
    for _ in range(p.rng.randint(2, 7)):
        lines.append(text_line(p))
    lines.append("")
    return "\n".join(lines) + "\n"


def paragraphs_block(p):
    """Headed prose as writers with soft-wrapping editors type it: each
    paragraph one line, blank lines between."""
    lines = []
    r = p.rng.random()
    if r < 0.3:
        lines.append("#" * p.rng.randint(1, 5) + " " + p.cap() + " " + p.phrase(1, 4))
        lines.append("")
    elif r < 0.32:
        lines.append("---")
        lines.append("")
    for _ in range(p.rng.randint(1, 3)):
        lines.append(" ".join(text_line(p).rstrip() for _ in range(p.rng.randint(2, 7))))
        lines.append("")
    return "\n".join(lines) + "\n"


def cell(p):
    r = p.rng.random()
    if r < 0.4:
        return str(round(p.rng.uniform(0, 1000), p.rng.randint(0, 3)))
    if r < 0.5:
        return "%d/%02d/20%02d" % (p.rng.randint(1, 28), p.rng.randint(1, 12), p.rng.randint(0, 30))
    return p.phrase(1, 3)


ALIGN = [":--", "--:", ":-:", "<->", "---", ":---:", "<-->"]
STYLE = ["", ";style1", ";style1-blue", ";style2", ";style2-orange", ";style1-teal",
         ";style2-lightgray"]


def table_block(p, rows=None):
    cols = p.rng.randint(2, 6)
    caption = p.cap() + " " + p.phrase(1, 5)
    if p.rng.random() < 0.05:
        return "![%s%s;csv]{\n    data/%s.csv\n}\n\n" % (caption, p.rng.choice(STYLE), p.word())
    out = ["![" + caption + p.rng.choice(STYLE) + "]{"]
    out.append("|".join(p.cap() for _ in range(cols)))
    out.append("|".join(p.rng.choice(ALIGN) for _ in range(cols)))
    for _ in range(rows if rows is not None else p.rng.randint(3, 40)):
        out.append("|".join(cell(p) for _ in range(cols)))
    return "\n".join(out) + "\n}\n\n"


LIST_PARAMS = {
    "unordered-list": ["", "; bullet", "; dash; noitemsep", "; star", "; triangle"],
    "ordered-list": ["", "; roman", "; Alph; noitemsep", "; arabic"],
    "description-list": ["", "; nextline", "; noitemsep; nextline"],
    "todo-list": [""],
}


def list_line(p, kind, i):
    body = text_line(p, 3, 10).rstrip()
    if kind == "ordered-list":
        return "%d. %s" % (i + 1, body) if p.rng.random() < 0.9 else "   " + body
    if kind == "unordered-list":
        return p.rng.choice("-+*") + " " + body
    if kind == "description-list":
        return p.cap() + " - " + body
    return p.rng.choice(["- ", "+ ", "* "]) + body


def list_block(p):
    kind = p.rng.choice(list(LIST_PARAMS))
    head = "[" + kind + p.rng.choice(LIST_PARAMS[kind]) + "]{"
    # List bodies may not hold braces or vertical bars.
    lines = [list_line(p, kind, i).replace("{", "(").replace("}", ")")
             for i in range(p.rng.randint(3, 30))]
    return head + "\n" + "\n".join(lines) + "\n}\n\n"


def nested_block(p, n=None):
    lines, level = [], 0
    for i in range(n if n is not None else p.rng.randint(5, 60)):
        text = " " + p.phrase(2, 8)
        if level == 0:
            lines.append("%d.%s" % (i + 1, text))
        else:
            lines.append("    " * level + p.rng.choice("-+*") + text)
        r = p.rng.random()
        if r < 0.35 and level < 5:
            level += 1
        elif r < 0.6 and level > 0:
            level = p.rng.randint(0, level - 1)
        elif r < 0.62:
            lines.append("  " + "- stray")  # no level: dropped
    return "[nested-list]{\n" + "\n".join(lines) + "\n}\n\n"


BIB_TYPES = ["article", "book", "inproceedings", "misc", "techreport", "Article"]


def bib_entry(p, n):
    fields = [("author", p.cap() + " " + p.cap() + " and " + p.cap() + " " + p.cap()),
              ("title", p.cap() + " " + p.phrase(2, 9)),
              ("year", str(p.rng.randint(1900, 2030)))]
    if p.rng.random() < 0.5:
        fields.append(("journal", p.cap() + " " + p.phrase(1, 3)))
    if p.rng.random() < 0.3:
        fields.append(("note", "see: chapter %d" % p.rng.randint(1, 20)))
    if p.rng.random() < 0.3:
        fields.append(("pages", "%d-%d" % (p.rng.randint(1, 200), p.rng.randint(201, 400))))
    body = "".join("    %s: %s\n" % f for f in fields)
    return "[%s%d]: %s {\n%s}\n" % (p.word(), n, p.rng.choice(BIB_TYPES), body)


def bib_doc(p, size=None, entries=None):
    out = ["# References\n\n", text_line(p) + "\n\n", "```bib\n"]
    total, n = sum(map(len, out)), 0
    while (entries is None and total < size) or (entries is not None and n < entries):
        e = bib_entry(p, n)
        out.append(e)
        total += len(e)
        n += 1
    out.append("bib```\n")
    return "".join(out)


FIGURES = [
    lambda p: "![%s %s, width=5cm, angle=90, h](img/%s.png)\n\n" % (p.cap(), p.phrase(1, 4), p.word()),
    lambda p: "![%s](%s.png)\n\n" % (p.cap(), p.word()),
    lambda p: "![{%s %s, tb}: Left, width=3cm; Right, w 3cm](a.png, b.png)\n\n" % (p.cap(), p.word()),
    lambda p: "![{%s}: One; Two, scale=0.5; Three](x.png, y.png, z.png)\n\n" % p.cap(),
]

PARAMS = """!--
class: book
numbered: yes
pagenumbering: roman
toc: custom {
    depth: 2
    spacing: onehalf
}
lof: yes
lot: yes
cover: report {
    title: A Large Benchmark Report
    author: Ann Example & Bob Example
    date: today
    institution: Example University
    subject: Performance
    place: Nowhere
    logo: img/logo.png
}
bibstyle: ieee
--!

"""


def mixed_block(p):
    r = p.rng.random()
    if r < 0.55:
        return prose_block(p)
    if r < 0.7:
        return table_block(p)
    if r < 0.85:
        return list_block(p)
    if r < 0.93:
        return nested_block(p)
    return p.rng.choice(FIGURES)(p)


def repeat(p, size, make, pool_size=3000, head=""):
    blocks = [make(p) for _ in range(pool_size)]
    out, total = [head], len(head)
    while total < size:
        b = p.rng.choice(blocks)
        out.append(b)
        total += len(b)
    return "".join(out)


def one_line(p, size):
    out, total = [], 0
    while total < size:
        s = text_line(p).rstrip() + " "
        out.append(s)
        total += len(s)
    return "".join(out).rstrip() + "\n"


def one_table(p, size):
    head = table_block(p, rows=0)
    while "csv" in head:
        head = table_block(p, rows=0)
    cols = head.split("\n")[1].count("|") + 1
    rows = ["|".join(cell(p) for _ in range(cols)) for _ in range(2000)]
    out, total = [head[:-4]], len(head)
    while total < size:
        r = "\n" + p.rng.choice(rows)
        out.append(r)
        total += len(r)
    return "".join(out) + "\n}\n"


def one_list(p, size):
    lines = [list_line(p, "unordered-list", 0).replace("{", "(").replace("}", ")")
             for _ in range(2000)]
    out, total = ["[unordered-list; dash]{\n"], 0
    while total < size:
        s = p.rng.choice(lines) + "\n"
        out.append(s)
        total += len(s)
    return "".join(out) + "}\n"


def deep_list(levels, repeats=1):
    # Every level one step deeper, then all the way back: only the first six
    # levels make environments, the rest are dropped lines.
    down = ["    " * i + "- level %d" % i for i in range(1, levels)]
    ramp = ["1. top"] + down + down[::-1][1:]
    return "[nested-list]{\n" + "\n".join(ramp * repeats) + "\n1. end\n}\n"


def deep_doc(p, size):
    ramp = len(deep_list(500))
    return deep_list(500, max(1, size // ramp))


# The letters of German, French and Spanish beyond ASCII, and a word pool
# where about every other word has one: text as writers in those languages
# type it.
ACCENTS = {"a": "\u00e4\u00e0\u00e1", "e": "\u00e9\u00e8\u00ea", "i": "\u00ed\u00ee",
           "o": "\u00f6\u00f3\u00f4", "u": "\u00fc\u00fa\u00f9", "n": "\u00f1", "s": "\u00df", "c": "\u00e7"}


def accented(p, n):
    def accent(w):
        at = [i for i, c in enumerate(w) if c in ACCENTS]
        if not at or p.rng.random() < 0.5:
            return w
        i = p.rng.choice(at)
        return w[:i] + p.rng.choice(ACCENTS[w[i]]) + w[i + 1:]
    p.words = [accent(w) for w in p.words]
    return repeat(p, n, prose_block)


KINDS = {
    "prose": lambda p, n: repeat(p, n, prose_block),
    "paragraphs": lambda p, n: repeat(p, n, paragraphs_block),
    "accented": accented,
    "tables": lambda p, n: repeat(p, n, table_block),
    "lists": lambda p, n: repeat(p, n, list_block),
    "nested": lambda p, n: repeat(p, n, nested_block),
    "bib": lambda p, n: bib_doc(p, size=n),
    "mixed": lambda p, n: repeat(p, n, mixed_block, head=PARAMS) + bib_doc(p, size=n // 20),
    "line": one_line,
    "table1": one_table,
    "list1": one_list,
    "deep": deep_doc,
}


def parse_size(s):
    mult = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}.get(s[-1:].upper(), 1)
    return int(float(s[:-1] if mult > 1 else s) * mult)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    kind, arg, path = argv[1:]
    p = Pool(sum(map(ord, kind)) * 7919)
    if kind == "bibentries":
        doc = bib_doc(p, entries=int(arg))
    elif kind == "deeplevels":
        doc = deep_list(int(arg))
    elif kind in KINDS:
        doc = KINDS[kind](p, parse_size(arg))
    else:
        sys.exit("unknown kind %s; kinds: %s bibentries deeplevels" % (kind, " ".join(KINDS)))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(doc)


if __name__ == "__main__":
    main(sys.argv)
