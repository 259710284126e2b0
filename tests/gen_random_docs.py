#!/usr/bin/env python3
"""Writes random source documents that folio accepts and that use every
construct of the language: headings (unnumbered, or with a footnote), running
text with emphasis, escapes, quotes and citations (by number, by name and in
the forms pandoc writes), paragraphs, text beyond ASCII, math, code, links,
footnotes and cross-references, parameter blocks with both covers, the
contents settings, a language and chapters, an abstract and an appendix,
figures and figure groups (captions with commas, citations and math), pipe and
CSV tables, the five list kinds, code blocks, lists, quotes, pipe tables,
rules and raw LaTeX typed as in Markdown, and a bibliography of folio and
BibTeX entries; some documents have Windows line ends. Each document is built
only from what the language allows where it stands, so folio must compile it
and LaTeX must typeset the result. Images and CSV files are those of examples/
(chart.png, left.png, right.png, logo.png; data/budget.csv,
data/measurements.csv).

Beyond that (unless --classic) each document draws, from a second random
stream, what copies of a text and LaTeX's verbatim material meet: code blocks
that hold every kind of character (braces, the listing end marker, TABs, long
lines, the letters and symbols that a block prints) with and without a
language, inline code spans and e-mail addresses, every letter of Latin-1 and
Latin Extended-A in text, headings, captions and cells, cross-references in
headings and captions with the contents lists on, and footnotes in headings of
every level, description terms, list entries and parameter values. The first
stream draws as before, so --classic writes the documents of earlier versions.
Beside each document, NAME.words lists words that its PDF must show (checked by
random_docs.sh with pdftotext): what a fault would silently lose.

--without=PART,... leaves parts of the second stream out (the other draws stay
as they are): code (every code block), latin (its Latin-1 and Latin
Extended-A letters in text), xref (references in headings, captions and cells),
notes (its footnotes), inline (its code spans and e-mail addresses),
code-letters (the letters beyond Latin-1's accented ones in code blocks).
Footnotes stand in the cells and captions of Markdown tables; --with=notes-in-captions
adds them to figure captions and block tables too, which take none (they print as
typed, with a warning).

usage: gen_random_docs.py [--classic] [--without=PART,...] [--with=PART,...] OUTDIR COUNT [SEED]
"""
import random
import sys

# Words that the scanner reads as a keyword at the start of a parameter value.
KEYWORDS = ("class cover title author date default report numbered pagenumbering toc lof lot "
            "depth spacing custom gobble arabic roman Roman alph Alph set institution subject "
            "place logo bibstyle bibliography").split()

PLAIN = ("river stone paper lamp engine garden window market theory signal bridge "
         "Madrid Berlin Lyon Ana Luis Marie Jonas data model result value proof well-known "
         "snake_case C++ 50% O'Neil x^2 ~home a<b c>d C:\\dir R&D #1 {x} 2.0 e-mail "
         "don't 3*4 a_b_c").split()
SPANISH = ["\xc2\xa1Hola!", "\xc2\xbfQue?", "\xc2\xbfvale?", "!`", "?`", "!`Hola", "?`Que?"]


def utf8(text):
    """UTF-8 bytes as the latin-1 characters the files are written with."""
    return text.encode("utf-8").decode("latin-1")


BEYOND_ASCII = [utf8(w) for w in (
    "Introducci\u00f3n M\u00fcller \u00c9lodie Stra\u00dfe \u0153uvre 25\u00a0\u00b0C 10\u00a0k\u03a9 "
    "\u2014 \u00abbien\u00bb \u201eso\u201c 0,5\u2030 5\u00a0\u03bcA \u0394t\u2264 \u2026 \u20ac \u00a7 "
    "\u0141\u00f3d\u017a Erd\u0151s a|b").split()]
INLINE_FORMS = ["$x^2$", "$\\alpha + \\beta$", "`x_1 = 50%`", "`a{b}`",
                "https://example.org/a_b", "<https://example.org/x%20y>",
                "[the site](https://example.org)", "\\$5"]


# The second stream: None for --classic, else the Extras of the document.
EX = None

LATIN1 = [chr(c) for c in range(0xC0, 0x100) if c not in (0xD7, 0xF7)] + ["\u00aa", "\u00ba", "\u00b5"]
LATIN_A = [chr(c) for c in range(0x100, 0x180)]
GREEK = [chr(c) for c in range(0x391, 0x3AA) if c != 0x3A2] + [chr(c) for c in range(0x3B1, 0x3CA)]
MEASURE = list("\u2212\u2264\u2265\u2248\u2260\u221e\u2192\u2190\u21d2\u2202\u2207\u2211\u222b"
               "\u221a\u221d\u22c5\u2218\u2229\u222a\u2261")
# What a code block prints besides letters: the README's list for blocks.
CODE_SYMBOLS = list("\u00a1\u00bf\u00b0\u20ac\u00a3\u00a7\u00b7\u2026\u00b1\u00d7\u00f7\u00b5\u2030"
                    "\u2022\u00a9\u00ae\u2122\u2013\u2014\u00ab\u00bb\u201e\u201c\u201d\u2018\u2019")
# What running text prints besides letters.
TEXT_SYMBOLS = ["\u00ab", "\u00bb", "\u201e", "\u201c", "\u201d", "\u2018", "\u2019", "\u2013",
                "\u2014", "\u2026", "\u00b0", "\u00b1", "\u00d7", "\u00b5", "\u20ac", "\u00a7",
                "\u00b6", "\u00a9", "\u00b7", "\u2030", "NO\u2082", "s\u207b\u00b9", "5\u2032",
                "2\u2033", "3\u00a0\u2113", "\u2713", "\u2714", "\u2717", "\u2718", "x\u2070\u207a",
                "H\u2083O\u208a"]
KNOWN_LANGUAGES = ("awk bash c c# c++ cobol cpp csharp cxx erlang fortran gnuplot haskell html java "
                   "latex lisp lua make makefile matlab ocaml octave pascal perl php prolog py python "
                   "r rb ruby scala sh shell sql tcl tex vhdl verilog xml").split()


class Extras:
    """The second stream's draws and what they leave for the end of the document."""

    def __init__(self, seed, without=(), with_=()):
        self.x = random.Random(seed)
        self.without = set(without)
        self.with_ = set(with_)
        self.defs = []      # footnote definitions, written after the current block
        self.words = []     # words that the PDF must show
        self.notes = 0
        self.secs = []      # heading labels
        self.plain_secs = []  # heading labels whose heading holds no reference

    def chance(self, p, part=None):
        """True with probability p, never for a part switched off (the draw is made all the same)."""
        return self.x.random() < p and part not in self.without

    def on(self, part):
        return part not in self.without

    def sentinel(self):
        w = "zq%04d" % len(self.words)
        self.words.append(w)
        return w

    def latin_word(self):
        x = self.x
        pool = x.choice([LATIN1, LATIN_A, LATIN_A])
        if not self.on("latin"):
            pool = list("aeiouxyz")
        letters = [x.choice(pool) for _ in range(x.randint(1, 3))]
        w = x.choice(["", "ka", "Mo", "r", "St"]) + "".join(
            l + x.choice(["", "a", "e", "ri", "n"]) for l in letters)
        return utf8(w)

    def text_extra(self):
        """A word of text beyond the first stream's: a Latin letter, Greek, a symbol."""
        x = self.x
        roll = x.random()
        if roll < 0.6:
            return self.latin_word()
        if roll < 0.75:
            return utf8("".join(x.choice(GREEK) for _ in range(x.randint(1, 3))))
        if roll < 0.85:
            return utf8("a " + x.choice(MEASURE) + " b")
        return utf8(x.choice(TEXT_SYMBOLS))

    def inline_code(self):
        # No footnote mark here: a "?`" before the span on its line pairs its
        # backquote with the span's first (a code span wins), and the rest is text.
        x = self.x
        return x.choice([
            "`{a}[b] % # \\ $ & ^ _ ~ |`", "`\\end{lstlisting}`", "`` a`b ``", "`50% of {x}`",
            "`" + self.sentinel() + " = x_1`",
            utf8("`\u00e9\u00f1 \u03a9 \u2014 " + ("\u0127" if self.on("latin") else "") + "\u0142 \u2264`"),
            "`#include <stdio.h>`", "`a\\\\b`", "`$HOME ~/x`", "`@key *a* [x]`"])

    def email(self):
        return self.x.choice(["ana.", "l.gil.", "info-"]) + self.sentinel() + "@" + \
            self.x.choice(["uni-koeln.de", "example.org", "ub.edu"])

    def note(self, body=""):
        """A footnote reference; its definition waits in defs for the end of the block."""
        self.notes += 1
        name = "x%d" % self.notes
        text = body or self.note_text()
        self.defs.append("[^" + name + "]: " + text)
        return "[^" + name + "]"

    def note_text(self):
        x = self.x
        parts = [x.choice(PLAIN), self.sentinel()]
        for _ in range(x.randint(0, 2)):
            parts.append(x.choice([
                self.inline_code(), "[the site](https://example.org/a_b#c)", "https://example.org/x%20y",
                self.email(), "$x_1^2$", self.text_extra(), "[mail](mailto:ana@example.org)",
                "<https://example.org/x_y>"]))
        x.shuffle(parts)
        return " ".join(parts)

    def flush(self, lines):
        """The definitions that the block's lines refer to, after it and a blank
        line (a text drawn but not used leaves its notes behind)."""
        text = "\n".join(lines)
        defs = [d for d in self.defs if d[:d.index("]") + 1] in text]
        self.defs = []
        return [""] + defs + [""] if defs else []


def code_line(ex, fence):
    """A line of a code block: every kind of character the block must print as typed."""
    x = ex.x
    kind = x.randrange(14)
    if kind == 0:
        return "x = {a[1] % 2}  # \\ $ & ^ _ ~ | ' \" `"
    if kind == 1:
        return x.choice(["\\end{lstlisting}", "  \\end{lstlisting} % done", "\\begin{lstlisting}",
                         "\\end{verbatim}", "\\end{Verbatim}", "\\end{document}"])
    if kind == 2:
        letters = LATIN1 + LATIN_A if ex.on("code-letters") else list("\u00e1\u00e9\u00f1\u00fc\u00e7\u00f6")
        return utf8("# " + " ".join(x.choice(letters) for _ in range(x.randint(3, 12))))
    if kind == 3:
        return utf8("-- " + "".join(x.choice(GREEK) for _ in range(x.randint(2, 10))))
    if kind == 4:
        return utf8("y = " + " ".join(x.choice(MEASURE + CODE_SYMBOLS) for _ in range(x.randint(2, 10))))
    if kind == 5:
        return "\tif (a)\t{\treturn\tb;\t}\t// TABs"
    if kind == 6:
        return " ".join(x.choice(["value", "{x}", "%", "\\", "#", "a_b", "~", "$y$", "[i]", "&&"])
                        for _ in range(x.randint(30, 60)))
    if kind == 7:
        return "print(\"" + ex.sentinel() + "\")"
    if kind == 8:
        # Fences of the other kind, or shorter, are text of the block.
        other = "~~~" if fence[0] == "`" else "```"
        return x.choice([other, other + "python", fence[0] * 2, fence[0] * 2 + " x"])
    if kind == 9:
        return x.choice(["see [^n1] and @fig:x, [12] and [@key]", "*not bold* **nor this** _x_",
                         "$x^2$ and $$ y $$", "![a](b.png) [k]{", "!-- --! # not a heading",
                         "<https://example.org> [t](https://x.org)"])
    if kind == 10:
        return ""
    if kind == 11:
        return "    " * x.randint(1, 3) + "indented()   "
    if kind == 12:
        return utf8(x.choice(["printf(\"\u00bfqu\u00e9? \u2014 \u00a1s\u00ed!\");",
                              "s = '\u201eAnf\u00fchrung\u201c \u00abguillemets\u00bb'",
                              "r = 10 \u03a9 \u00b1 5 %; t = 25 \u00b0C",
                              "// \u0141\u00f3d\u017a, \u010cesk\u00fd, \u0150rs, \u0127ob, \u0131\u0130"
                              if ex.on("code-letters") else "// Lodz"]))
    line = "".join(x.choice("{}[]()%#\\$&^_~<>|@!?*\"'`:;=+-/") for _ in range(x.randint(5, 40)))
    # A run of the fence's character at the start would close the block.
    return "x" + line if line.startswith(fence[0] * 3) else line


def extra_code_block(ex):
    x = ex.x
    fence = x.choice(["```", "~~~", "````", "~~~~"])
    roll = x.random()
    if roll < 0.55:
        lang = x.choice(KNOWN_LANGUAGES)
        lang = x.choice([lang, lang.upper(), lang.capitalize()])
    elif roll < 0.65:
        lang = x.choice(["rust", "json", "text", "yaml"])
    else:
        lang = ""
    body = [code_line(ex, fence) for _ in range(x.randint(1, 8))]
    body.append("# " + ex.sentinel())
    x.shuffle(body)
    return [fence + lang] + body + [fence]


def word(r):
    roll = r.random()
    if roll < 0.15:
        w = r.choice(BEYOND_ASCII)
    elif roll < 0.22:
        w = r.choice(INLINE_FORMS)
    else:
        w = r.choice(PLAIN)
    if EX:
        roll = EX.x.random()
        if roll < 0.08:
            return EX.text_extra()
        if roll < 0.10 and EX.on("inline"):
            return EX.inline_code()
        if roll < 0.11 and EX.on("inline"):
            return EX.email()
    return w


def words(r, lo, hi):
    return " ".join(word(r) for _ in range(r.randint(lo, hi)))


def decorated(r, keys):
    """A word or a few with inline markup, possibly left open."""
    w = words(r, 1, 3)
    kind = r.randrange(14)
    if kind == 0:
        return "**" + w + "**"
    if kind == 1:
        return "*" + w + "*"
    if kind == 2:
        return "_" + w + "_"
    if kind == 3:
        return "~~" + w + "~~"
    if kind == 4:
        return "*" + w  # left open
    if kind == 5:
        return w + "_"
    if kind == 6:
        return '"' + w + '"'
    if kind == 7:
        return '("' + w + '")'
    if kind == 8:
        return r.choice(SPANISH)
    if kind == 9 and keys:
        return citation(r, keys)
    if kind == 10:
        return "[]"
    if kind == 11:
        # Digits alone in brackets cite by number: only a key of the document.
        if EX and w.isdigit() and w not in keys:
            return "[" + w + " items]"
        return "[" + w + "]"
    return w


def citation(r, keys):
    """A citation in one of the forms pandoc writes, or by number."""
    key, other = r.choice(keys), r.choice(keys)
    return r.choice([
        "[" + key + "]" if key.isdigit() else "[@" + key + "]",
        "[@" + key + ", p. " + str(r.randint(1, 99)) + "]",
        "[see @" + key + ", ch. 2]",
        "[vgl. @" + key + ", S. 5; @" + other + "]",
        "[@" + key + "; @" + other + "]",
        "[-@" + key + "]",
        "[*cf.* @" + key + ", 50% of it]",
        "@" + key,
        "(@" + key + ".)",
    ])


def inverted_marks(line):
    """A "!`" or "?`" before a code span on its line gives its backquote to the
    span (a code span wins): there the writer types the inverted mark itself."""
    for mark, glyph in (("!`", utf8("\u00a1")), ("?`", utf8("\u00bf"))):
        at = line.find(mark)
        while at >= 0:
            if "`" in line[at + 2:]:
                line = line[:at] + glyph + line[at + 2:]
            at = line.find(mark, at + 1)
    return line


def text_line(r, keys, lo=3, hi=10):
    parts = [decorated(r, keys) for _ in range(r.randint(lo, hi))]
    if EX and EX.chance(0.06, "notes"):
        parts.insert(EX.x.randint(0, len(parts)), EX.note())
    line = " ".join(parts)
    # A text line must not look like the start of another element.
    while line[:1] in ("#", "-", "!", "[", "`", "{", "}", ":", "$", "~") or line.startswith(" "):
        line = "Then " + line
    if EX:
        line = inverted_marks(line)
    if r.random() < 0.1:
        line += "  "  # hard line break
    return line


def value(r, keys):
    """A parameter value: text, which may start with a keyword of the block."""
    v = text_line(r, keys, 1, 4)
    if r.random() < 0.2:
        v = r.choice(KEYWORDS) + " " + v
    while v[:1] in ":{}$":
        v = "The " + v
    return v


def author_value(r):
    names = [r.choice(["Ana Ruiz", "Luis", "Marie Curie", "O'Neil", "Jonas B", "Lee#1"])
             for _ in range(r.randint(1, 3))]
    sep = r.choice([" & ", "&", " &", "& "])
    joined = sep.join(names)
    return "*" + joined + "*" if r.random() < 0.2 else joined


def cover(r, keys):
    style = r.choice(["default", "report"])
    lines = ["cover: " + style + " {"]
    params = ["title: " + value(r, keys), "author: " + author_value(r),
              "date: " + r.choice(["today", "1 May 2024", value(r, keys)])]
    if style == "report":
        params += ["institution: " + value(r, keys), "subject: " + value(r, keys),
                   "place: " + value(r, keys)]
    if r.random() < 0.5:
        params.append("logo: logo.png")
    r.shuffle(params)
    return lines + params + ["}"]


def param_block(r, keys, first):
    lines = ["!--"]
    if first:
        cls = r.choice(["article", "book", "report"])
        lines.append("class: " + cls)
        if cls != "article" and r.random() < 0.7:
            lines.append("chapters: yes")
        if r.random() < 0.6:
            lines.append("language: " + r.choice(["spanish", "german", "french", "english",
                                                  "italian", "portuguese", "catalan"]))
        lines.append("bibstyle: " + r.choice(["numeric", "ieee", "apa", "b-authoryear",
                                              "b-alphabetic", "verbose", "nature"]))
        lines += cover(r, keys)
    choices = [
        ["numbered: yes"],
        ["pagenumbering: " + r.choice(["arabic", "roman", "Roman", "alph"])],
        ["pagenumbering: arabic {", "set: " + str(r.randint(1, 9)), "}"],
        ["toc: yes"], ["lof: yes"], ["lot: yes"],
        ["toc: custom {", "depth: " + str(r.randint(1, 5)),
         "spacing: " + r.choice(["single", "onehalf", "double"]), "}"],
    ]
    for c in r.sample(choices, r.randint(1, 3)):
        lines += c
    if first and EX:
        # The copies of headings and captions: contents, lists, bookmarks.
        if EX.chance(0.5):
            lines += ["toc: yes", "lof: yes"] + (["lot: yes"] if EX.chance(0.5) else [])
        if EX.chance(0.3):
            lines.append("numbered: yes")
    return lines + ["--!"]


def maybe_label(r, labels, kind, text):
    """Half the time, text with a new label {#KIND:NAME} after it (noted in labels)."""
    if r.random() < 0.5:
        label = "%s:%s%d" % (kind, kind[0], len(labels))
        labels.append(label)
        text += " {#" + label + "}"
    return text


def figure(r, labels, keys):
    cap = r.choice(["Results of the run", "A chart", "Overview 2.0", "Left and right",
                    "Results (n=5): 50% of O'Neil's", utf8("Curva de eficiencia \u2014 a\u00f1o 2024"),
                    "Latency CDF, flat and hash", "Roughness $R_a$, measured", "Run `x, y`, too"])
    if keys and r.random() < 0.3:
        key = r.choice(keys)
        cap += ", after " + ("[" + key + "]" if key.isdigit() else "[@" + key + "]")
    cap = extra_caption(cap)
    cap = maybe_label(r, labels, "fig", cap)
    if r.random() < 0.5:
        opts = r.choice(["", ", width=3cm", ", width=4cm, angle=90", ", scale=0.3",
                         ", width=50%", ", keepaspectratio"])
        if opts and r.random() < 0.3:
            return ["![" + cap + opts + "](" + r.choice(["chart.png", "eff-curve.png"]) + ")"]
        place = r.choice(["h", "t", "htbo", "b"])
        if not opts and r.random() < 0.5:
            return ["![" + cap + "](chart.png)"]
        return ["![" + cap + opts + ", " + place + "](" + r.choice(["chart.png", "left.png"]) + ")"]
    left, right = "Left", "Right"
    if EX and EX.chance(0.5):
        left, right = EX.latin_word(), EX.latin_word() + " " + EX.sentinel()
    return ["![{" + cap + ", t}: " + left + ", width=3cm; " + right + ", width=3cm](left.png, right.png)"]


def extra_caption(cap, notes=False):
    """A caption with Latin letters, a reference (resolved at the end) or a word to find."""
    if not EX:
        return cap
    if EX.chance(0.25):
        cap = EX.latin_word() + " " + EX.latin_word() + " " + cap
    if EX.chance(0.35, "xref"):
        cap += ", see \x02"
    if EX.chance(0.2):
        cap += " " + EX.sentinel()
    if (notes or "notes-in-captions" in EX.with_) and EX.chance(0.2, "notes"):
        cap += EX.note()
    return cap


def extra_cell(cell, refs=False, notes=False):
    if EX and (notes or "notes-in-captions" in EX.with_) and EX.chance(0.05, "notes"):
        return "cell" + EX.note()
    if EX and EX.chance(0.2):
        return EX.latin_word()
    if EX and refs and EX.chance(0.05, "xref"):
        return "see \x02"
    return cell


def table(r, labels):
    cap = r.choice(["Ages", "Budget 2024", "Runs - first set", "x<y results",
                    "Runs (first set), 50% & more", utf8("Ergebnisse f\u00fcr \u0394T")])
    cap = extra_caption(cap)
    cap = maybe_label(r, labels, "tbl", cap)
    style = r.choice(["", ";style1", ";style2", ";style1-blue", ";style2-teal"])
    if r.random() < 0.25:
        return ["![" + cap + style + (";csv" if style else ";;csv") + "]{",
                r.choice(["data/budget.csv", "data/measurements.csv"]), "}"]
    cols = r.randint(2, 4)
    header = "|".join(extra_cell(r.choice(["Name", "Age", "City", "Value", "Mass"])) for _ in range(cols))
    align = "|".join(r.choice([":--", "--:", ":-:", "---", "<->"]) for _ in range(cols))
    rows = []
    for _ in range(r.randint(1, 4)):
        cells = []
        for a in align.split("|"):
            cells.append(str(round(r.uniform(0, 100), 3)) if a == "<->"
                         else extra_cell(r.choice(["Ann", "Bob", "12", "a-b", "3.5", "x/y", "10:30",
                                                  "O'Neil (2)", "50% #1", utf8("M\u00fcller")])))
        rows.append("|".join(cells))
    return ["![" + cap + style + "]{", header, align] + rows + ["}"]


def entry_text(r):
    """The text of a list entry: list bodies hold no braces or bars."""
    parts = []
    for _ in range(r.randint(1, 5)):
        p = decorated(r, [])
        p = p.replace("{", "(").replace("}", ")").replace("|", "/")
        parts.append(p)
    if EX and EX.chance(0.15, "notes"):
        # After a word: a list entry's leading marks are stripped at times.
        parts.insert(EX.x.randint(1, len(parts)), EX.x.choice(["river", "lamp"]) + EX.note())
    t = " ".join(parts)
    if EX:
        t = inverted_marks(t)
    return t.replace("{", "(").replace("}", ")")


def start(r):
    """An entry's text, sometimes starting with a bracket."""
    t = entry_text(r)
    if r.random() < 0.15:
        t = "[draft] " + t
    elif r.random() < 0.05:
        t = "[draft " + t
    return t


def extra_term(term):
    """A description term with a footnote, Latin letters or a word to find."""
    if not EX:
        return term
    if EX.chance(0.15):
        term = EX.latin_word()
    if EX.chance(0.3):
        term += " " + EX.sentinel()
    if EX.chance(0.3, "notes"):
        term += EX.note()
    return term


def flat_list(r):
    kind = r.choice(["unordered-list", "ordered-list", "description-list", "todo-list"])
    opts = {"unordered-list": ["", "; dash", "; star; noitemsep", "; bullet"],
            "ordered-list": ["", "; roman", "; Alph; noitemsep"],
            "description-list": ["", "; nextline", "; noitemsep"],
            "todo-list": [""]}[kind]
    lines = ["[" + kind + r.choice(opts) + "]{"]
    for n in range(1, r.randint(1, 5) + 1):
        if kind == "unordered-list":
            line = r.choice("-+*") + " " + start(r)
        elif kind == "ordered-list":
            line = str(n) + r.choice([". ", "- ", ".", ") "]) + start(r)
            # "4) a-b": the number ends at the first "." or "-", and the entry's
            # text starts after it; write the marker that keeps the whole text.
            if EX and line.startswith(str(n) + ") ") and any(c in line for c in ".-"):
                line = str(n) + ". " + line[len(str(n)) + 2:]
        elif kind == "description-list":
            term = extra_term(r.choice(["Apple", "Term [a]b", "*Bold term", "x_y", "Key"]))
            line = term + r.choice([" - ", ". ", "-"]) + entry_text(r)
        else:
            line = r.choice("-+*") + " " + start(r)
        if kind == "ordered-list" and r.random() < 0.1:
            lines.append(str(n) + ".")  # an entry whose text starts on the next line
            line = "[x] " + entry_text(r).lstrip("-+*[0123456789 ")
        lines.append(r.choice(["", "    "]) + line)
        if kind != "description-list" and r.random() < 0.2:
            lines.append("      " + entry_text(r).lstrip("-+*[0123456789 ") + " more")
    return lines + ["}"]


def nested_list(r):
    lines = ["[nested-list]{"]
    level = 0
    for n in range(r.randint(1, 8)):
        level = 0 if n == 0 else max(0, min(5, level + r.choice([-1, 0, 1])))
        marker = r.choice([". ", "- ", "+ ", "* ", ".", "-"])
        if level == 0:
            label = r.choice([str(n + 1), "a", ""])
        else:
            label = r.choice(["", str(n + 1)])
        lines.append(" " * (4 * level) + label + marker + start(r))
    return lines + ["}"]


def markdown_list(r, keys):
    """A list typed as in Markdown: bullets, numbers or to-dos, nested by
    indentation, with continuation lines and loose entries."""
    kind = r.choice(["bullet", "ordered", "todo"])
    first = r.randint(1, 3)
    lines = []
    depth = 0
    for n in range(r.randint(1, 6)):
        depth = 0 if n == 0 else max(0, min(4, depth + r.choice([-1, 0, 1])))
        if kind == "ordered":
            marker = str(first + n) + r.choice([". ", ") "]) if depth == 0 else "1. "
        elif kind == "todo" and depth == 0:
            marker = "- " + r.choice(["[ ] ", "[x] "])
        else:
            marker = r.choice("-*+") + " "
        lines.append("    " * depth + marker + text_line(r, keys, 1, 4))
        if r.random() < 0.2:
            lines.append("    " * depth + "   " + text_line(r, keys, 1, 3))
        if r.random() < 0.15:
            lines.append("")
    return [""] + lines + [""]


def markdown_quote(r, keys):
    lines = []
    for _ in range(r.randint(1, 4)):
        roll = r.random()
        if roll < 0.2:
            lines.append(">")
        elif roll < 0.35:
            lines.append(">> " + text_line(r, keys, 1, 4))
        else:
            lines.append("> " + text_line(r, keys, 1, 6))
    return [""] + lines + [""]


def markdown_table(r, labels):
    cols = r.randint(1, 4)
    cell = lambda: extra_cell(r.choice(["Ann", "12", "3,5", "a \\| b", "$R_a$", "`x_1`", "**bold**",
                                        "aq_05", utf8("Stra\u00dfe"), ""]), True, True)
    def row(cells):
        line = ("| " if r.random() < 0.7 else "") + " | ".join(cells) + (" |" if r.random() < 0.7 else "")
        # A row holds a bar, or it is text that ends the table.
        return "| " + line if EX and "|" not in line.replace("\\|", "") else line
    out = [row([r.choice(["Name", "Value", "Sensor", utf8("Ma\u00df")]) for _ in range(cols)])]
    out.append(row([r.choice(["---", ":--", "--:", ":-:"]) for _ in range(cols)]))
    for _ in range(r.randint(0, 4)):
        out.append(row([cell() for _ in range(r.randint(1, cols + 1))]))
    if r.random() < 0.5:
        caption = "Table: " + maybe_label(r, labels, "tbl", extra_caption(r.choice(["Medidas", "Runs, first set"]), True))
        out = [caption, ""] + out if r.random() < 0.5 else out + [caption]
    return [""] + out + [""]


def markdown_rule(r):
    return ["", r.choice(["***", "___", "* * *", "*****"]), ""]


def raw_latex(r):
    if r.random() < 0.5:
        return ["```{=latex}", r.choice(["\\clearpage", "\\medskip", "\\noindent"]), "```"]
    return ["Raw `\\medskip`{=latex} here."]


def bibliography(r, keys):
    lines = ["```bib"]
    for k in keys:
        if r.random() < 0.3:
            # As a reference manager exports it, copied as written.
            lines += ["@" + r.choice(["book", "Article", "misc"]) + "{" + k + ",",
                      "\ttitle = {" + r.choice(["The {UK} and {NO2}", "Plain title",
                                                 utf8("Straßen {in} Köln")]) + "},",
                      "\tauthor = {" + r.choice(["{Deutsches Institut f\"ur Normung}",
                                                  "Rossi, Maria and Lee, Ann"]) + "},",
                      "\tyear = " + str(r.randint(1900, 2024)) + ",",
                      "\tpublisher = \"Test Press\"", "}"]
            continue
        lines.append("[" + k + "]: " + r.choice(["article", "book", "misc"]) + " {")
        lines.append("    author: " + r.choice(["Ana Lee and Bob Stone", "Marie Curie",
                                              "Lee, Ann and Stone, Bob", "Sandy Anderson",
                                              "{Barnes and Noble}", "{Statistisches Bundesamt}"]))
        lines.append("    title: " + r.choice(["Sets {x and y", "On a<b and c>d", "Pipes x|y",
                                             "Plain title", "Part (2): more", "Lists [a] b"]))
        if r.random() < 0.5:
            lines.append("        continued on the next line")
        lines.append("    year: " + str(r.randint(1900, 2024)))
        if r.random() < 0.5:
            lines.append("    url: http://example.org/a/b.html")
        lines.append("    note: " + r.choice(["see: chapter 2", "x < y", "a | b", "{", "none",
                                            "On {big data} & C++", utf8("Gar\u00eda M\u00e1rquez")]))
        lines.append("}")
    return lines + ["bib```"]


def paragraphs(r, keys):
    """Text lines, with blank lines between some of them."""
    lines = []
    for _ in range(r.randint(1, 4)):
        lines.append(text_line(r, keys))
        if r.random() < 0.4:
            lines += [""] * r.randint(1, 2)
    return lines


def display(r, labels):
    body = r.choice(["E = mc^2", "\\frac{a}{b} \\leq \\sqrt{2}", "x_1 + x_2"])
    return ["$$", body, maybe_label(r, labels, "eq", "$$")]


def code_block(r):
    fence = r.choice(["```", "~~~"])
    lang = r.choice(["", "python", "c", "bash"])
    body = r.choice([["def f(x):", "    return x ** 2  # 50% of {x}"],
                     ["int main() { return 0; }", "", "\t// a TAB and #include"],
                     ["echo $HOME | grep ~", utf8("# \u00bfqu\u00e9? \u2014 \u0394t")]])
    if EX and EX.chance(0.5, "code"):
        body = body + [code_line(EX, fence)]
    if EX and not EX.on("code"):
        return []
    return [fence + lang] + body + [fence]


def heading(r, keys, notes, level):
    """A heading, at times unnumbered ({-}, {.unnumbered}) or with a footnote."""
    text = text_line(r, keys, 1, 4).rstrip(" ")
    lines = []
    if r.random() < 0.2:
        name = "h%d" % len(notes)
        notes.append(name)
        text += "[^" + name + "]"
        lines = ["[^" + name + "]: " + words(r, 2, 5)]
    attr = r.choice(["", "", "", " {-}", " {.unnumbered}"])
    if EX:
        text, attr = extra_heading(text, attr)
    return [level + text + attr] + lines


def extra_heading(text, attr):
    """A heading with a reference, a footnote, a word to find and a label of its own."""
    x = EX.x
    refers = EX.chance(0.3, "xref")
    # Added at the end: a blank of the text may stand inside a span.
    words = []
    if refers:
        words.append(" see \x01")
    if EX.chance(0.25, "notes"):
        words.append(EX.note())
    if EX.chance(0.3):
        words.append(" " + EX.sentinel())
    x.shuffle(words)
    text += "".join(words)
    if EX.chance(0.5):
        name = "sec:s%d" % len(EX.secs)
        EX.secs.append(name)
        if not refers:
            EX.plain_secs.append(name)
        attr = " {#" + name + {"": "", " {-}": " -", " {.unnumbered}": " .unnumbered"}[attr] + "}"
    return text, attr


def extra_blocks(keys, notes):
    """The blocks that only the second stream writes."""
    x = EX.x
    chunks = [extra_code_block(EX) for _ in range(x.randint(1, 3))]
    if not EX.on("code"):
        chunks = []
    # Every heading level, a footnote in most.
    for level in x.sample(["# ", "## ", "### ", "#### ", "##### "], x.randint(1, 3)):
        text = " ".join(x.choice(PLAIN) for _ in range(x.randint(1, 3)))
        if x.random() < 0.7 and EX.on("notes"):
            text += EX.note()
        text, attr = extra_heading(text, x.choice(["", "", " {-}"]))
        if text[:1] in "#-!`[{}:$~":
            text = "The " + text
        chunks.append([level + text + attr] + EX.flush([text]))
    # Inline code, e-mail addresses and links in one paragraph.
    code = EX.inline_code() if EX.on("inline") else "code"
    parts = [code, "Write (`[^n] @key`) to", EX.email(), "or", "[" + EX.sentinel() + " us](mailto:info@example.org)",
             EX.latin_word(), "or read", "[the " + EX.sentinel() + " guide](https://example.org/guide#a_b)", "."]
    x.shuffle(parts)
    chunks.append(["Then " + " ".join(parts), ""] + EX.flush(parts))
    # A description list whose terms hold footnotes.
    if x.random() < 0.6:
        lines = ["[description-list" + x.choice(["", "; nextline", "; noitemsep"]) + "]{"]
        for _ in range(x.randint(1, 4)):
            term = x.choice(["Apple", "Term", "*Bold term", "x_y", "Key"]) + " " + EX.sentinel()
            if x.random() < 0.7 and EX.on("notes"):
                term += EX.note()
            lines.append(term + x.choice([" - ", ". "]) + " ".join(x.choice(PLAIN).replace("{", "(")
                                                                    .replace("}", ")") for _ in range(3)))
        chunks.append(lines + ["}"] + EX.flush(lines))
    return chunks


def resolve_refs(out, labels):
    """References held by headings and captions, now that every label is known."""
    x = EX.x
    numbered = [l for l in labels if not l.startswith("sec:")]
    for n, line in enumerate(out):
        while "\x01" in line or "\x02" in line:
            heads = numbered + EX.plain_secs
            every = numbered + EX.secs
            if "\x01" in line:
                line = line.replace("\x01", "@" + x.choice(heads) if heads else "here", 1)
            else:
                line = line.replace("\x02", "@" + x.choice(every) if every else "there", 1)
        out[n] = line


def abstract(r, keys):
    """An abstract: the parameter, or a heading and paragraphs up to the next heading."""
    if r.random() < 0.5:
        return ["!--", "abstract: " + value(r, keys), "--!"]
    return (["# " + r.choice(["Abstract", "Resumen", "Zusammenfassung"]) + " {.abstract}"]
            + paragraphs(r, keys) + ["# " + text_line(r, keys, 1, 4)])


def appendix(r, keys):
    if r.random() < 0.5:
        return ["!--", "appendix: yes", "--!"]
    return ["# " + text_line(r, keys, 1, 4).rstrip(" ") + " {.appendix}"]


def footnote(r, notes):
    name = "n%d" % len(notes)
    notes.append(name)
    return [text_line(r, [], 1, 3) + " [^" + name + "]", "", "[^" + name + "]: " + words(r, 2, 5)]


def document(r):
    keys = [str(k) for k in range(1, r.randint(2, 4))]
    keys += ["garcia1967", "knuth-84"][: r.randint(0, 2)]
    labels, notes = [], []
    out = param_block(r, keys, True)
    if r.random() < 0.4:
        out += abstract(r, keys)
    if EX:
        out += EX.flush(out)
    chunks = []
    blocks = [
        lambda: heading(r, keys, notes, "# "),
        lambda: heading(r, keys, notes, r.choice(["## ", "### ", "#### ", "##### "])),
        lambda: paragraphs(r, keys),
        lambda: figure(r, labels, keys), lambda: table(r, labels), lambda: flat_list(r),
        lambda: nested_list(r), lambda: param_block(r, keys, False), lambda: ["---"],
        lambda: display(r, labels), lambda: code_block(r), lambda: footnote(r, notes),
        lambda: markdown_list(r, keys), lambda: markdown_quote(r, keys),
        lambda: markdown_table(r, labels), lambda: markdown_rule(r), lambda: raw_latex(r),
    ]
    # Every construct once, then a few more at random.
    order = list(range(len(blocks))) + [r.randrange(len(blocks)) for _ in range(r.randint(2, 8))]
    r.shuffle(order)
    for i in order:
        chunk = blocks[i]()
        chunks.append(chunk + (EX.flush(chunk) if EX else []))
    if EX:
        for chunk in extra_blocks(keys, notes):
            chunks.insert(EX.x.randint(0, len(chunks)), chunk)
    for chunk in chunks:
        out += chunk
    if r.random() < 0.4:
        out += appendix(r, keys)
    out += [text_line(r, keys)]
    if labels:
        out += ["See " + ", ".join("@" + label for label in labels) + "."]
    if EX and EX.secs:
        out += ["See also " + ", ".join("@" + label for label in EX.secs) + "."]
    out += bibliography(r, keys)
    # Every entry is cited once, so that the reference list holds all of them.
    out += ["Cited: " + " ".join("[" + k + "]" if k.isdigit() else "[@" + k + "]" for k in keys)]
    if EX:
        out += EX.flush(out)
        resolve_refs(out, labels)
    eol = "\r\n" if r.random() < 0.2 else "\n"
    return eol.join(out) + eol


def main():
    global EX
    args = sys.argv[1:]
    classic = "--classic" in args
    without = [w for a in args if a.startswith("--without=") for w in a[10:].split(",")]
    with_ = [w for a in args if a.startswith("--with=") for w in a[7:].split(",")]
    args = [a for a in args if not a.startswith("--")]
    outdir, count = args[0], int(args[1])
    seed = int(args[2]) if len(args) > 2 else 1
    for n in range(count):
        r = random.Random(seed * 100003 + n)
        EX = None if classic else Extras(seed * 100003 + n + 7919 * 1000003, without, with_)
        text = document(r)
        name = "%s/doc%04d" % (outdir, n)
        with open(name + ".md", "w", encoding="latin-1", newline="") as f:
            f.write(text)
        if EX:
            with open(name + ".words", "w", encoding="latin-1", newline="") as f:
                f.write("".join(w + "\n" for w in EX.words if w in text))


if __name__ == "__main__":
    main()
