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

usage: gen_random_docs.py OUTDIR COUNT [SEED]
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


def word(r):
    roll = r.random()
    if roll < 0.15:
        return r.choice(BEYOND_ASCII)
    if roll < 0.22:
        return r.choice(INLINE_FORMS)
    return r.choice(PLAIN)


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


def text_line(r, keys, lo=3, hi=10):
    parts = [decorated(r, keys) for _ in range(r.randint(lo, hi))]
    line = " ".join(parts)
    # A text line must not look like the start of another element.
    while line[:1] in ("#", "-", "!", "[", "`", "{", "}", ":", "$", "~") or line.startswith(" "):
        line = "Then " + line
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
    return ["![{" + cap + ", t}: Left, width=3cm; Right, width=3cm](left.png, right.png)"]


def table(r, labels):
    cap = r.choice(["Ages", "Budget 2024", "Runs - first set", "x<y results",
                    "Runs (first set), 50% & more", utf8("Ergebnisse f\u00fcr \u0394T")])
    cap = maybe_label(r, labels, "tbl", cap)
    style = r.choice(["", ";style1", ";style2", ";style1-blue", ";style2-teal"])
    if r.random() < 0.25:
        return ["![" + cap + style + (";csv" if style else ";;csv") + "]{",
                r.choice(["data/budget.csv", "data/measurements.csv"]), "}"]
    cols = r.randint(2, 4)
    header = "|".join(r.choice(["Name", "Age", "City", "Value", "Mass"]) for _ in range(cols))
    align = "|".join(r.choice([":--", "--:", ":-:", "---", "<->"]) for _ in range(cols))
    rows = []
    for _ in range(r.randint(1, 4)):
        cells = []
        for a in align.split("|"):
            cells.append(str(round(r.uniform(0, 100), 3)) if a == "<->"
                         else r.choice(["Ann", "Bob", "12", "a-b", "3.5", "x/y", "10:30",
                                        "O'Neil (2)", "50% #1", utf8("M\u00fcller")]))
        rows.append("|".join(cells))
    return ["![" + cap + style + "]{", header, align] + rows + ["}"]


def entry_text(r):
    """The text of a list entry: list bodies hold no braces or bars."""
    parts = []
    for _ in range(r.randint(1, 5)):
        p = decorated(r, [])
        p = p.replace("{", "(").replace("}", ")").replace("|", "/")
        parts.append(p)
    t = " ".join(parts)
    return t.replace("{", "(").replace("}", ")")


def start(r):
    """An entry's text, sometimes starting with a bracket."""
    t = entry_text(r)
    if r.random() < 0.15:
        t = "[draft] " + t
    elif r.random() < 0.05:
        t = "[draft " + t
    return t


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
        elif kind == "description-list":
            term = r.choice(["Apple", "Term [a]b", "*Bold term", "x_y", "Key"])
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
    cell = lambda: r.choice(["Ann", "12", "3,5", "a \\| b", "$R_a$", "`x_1`", "**bold**",
                             "aq_05", utf8("Stra\u00dfe"), ""])
    row = lambda cells: ("| " if r.random() < 0.7 else "") + " | ".join(cells) + \
        (" |" if r.random() < 0.7 else "")
    out = [row([r.choice(["Name", "Value", "Sensor", utf8("Ma\u00df")]) for _ in range(cols)])]
    out.append(row([r.choice(["---", ":--", "--:", ":-:"]) for _ in range(cols)]))
    for _ in range(r.randint(0, 4)):
        out.append(row([cell() for _ in range(r.randint(1, cols + 1))]))
    if r.random() < 0.5:
        caption = "Table: " + maybe_label(r, labels, "tbl", r.choice(["Medidas", "Runs, first set"]))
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
    return [fence + lang] + body + [fence]


def heading(r, keys, notes, level):
    """A heading, at times unnumbered ({-}, {.unnumbered}) or with a footnote."""
    text = text_line(r, keys, 1, 4).rstrip()
    lines = []
    if r.random() < 0.2:
        name = "h%d" % len(notes)
        notes.append(name)
        text += "[^" + name + "]"
        lines = ["[^" + name + "]: " + words(r, 2, 5)]
    text += r.choice(["", "", "", " {-}", " {.unnumbered}"])
    return [level + text] + lines


def abstract(r, keys):
    """An abstract: the parameter, or a heading and paragraphs up to the next heading."""
    if r.random() < 0.5:
        return ["!--", "abstract: " + value(r, keys), "--!"]
    return (["# " + r.choice(["Abstract", "Resumen", "Zusammenfassung"]) + " {.abstract}"]
            + paragraphs(r, keys) + ["# " + text_line(r, keys, 1, 4)])


def appendix(r, keys):
    if r.random() < 0.5:
        return ["!--", "appendix: yes", "--!"]
    return ["# " + text_line(r, keys, 1, 4).rstrip() + " {.appendix}"]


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
        out += blocks[i]()
    if r.random() < 0.4:
        out += appendix(r, keys)
    out += [text_line(r, keys)]
    if labels:
        out += ["See " + ", ".join("@" + label for label in labels) + "."]
    out += bibliography(r, keys)
    # Every entry is cited once, so that the reference list holds all of them.
    out += ["Cited: " + " ".join("[" + k + "]" if k.isdigit() else "[@" + k + "]" for k in keys)]
    eol = "\r\n" if r.random() < 0.2 else "\n"
    return eol.join(out) + eol


def main():
    outdir, count = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    for n in range(count):
        r = random.Random(seed * 100003 + n)
        with open("%s/doc%04d.md" % (outdir, n), "w", encoding="latin-1", newline="") as f:
            f.write(document(r))


if __name__ == "__main__":
    main()
