#!/usr/bin/env python3
"""With --pdf every message that names a place in the source is read by
editors: each first line matches VS Code's $gcc problem matcher and the GNU
regexp of Emacs' compilation mode, with the file, line, column and kind that
folio meant; standard output holds the PDF's path alone.

usage: messages_test.py FOLIO WORKDIR MODE
MODE checks: source errors, the checks before typesetting and the warnings,
with a PATH that has no latexmk. MODE latex: a real LaTeX failure and a
build with warnings (exit 77, ctest's skip, without latexmk).
"""
import os
import re
import shutil
import subprocess
import sys

FOLIO, WORK, MODE = sys.argv[1:4]

# VS Code's $gcc, as it ships.
GCC = re.compile(r"^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$")

# Emacs' `gnu' entry of compilation-error-regexp-alist-alist (compile.el),
# the parts that can meet a line of folio: an optional program name, the file
# (not all digits, no ": " inside), the line, an optional column, then the kind.
EMACS_GNU = re.compile(
    r"^(?:[A-Za-z][.\-A-Za-z0-9]*: ?|\s+\|)?"
    r"(?P<file>[0-9]*[^0-9\n](?:[^\n :]| [^-/\n]|:[^ \n])*?)"
    r": ?(?P<line>[0-9]+)"
    r"(?:-[0-9]+(?:\.[0-9]+)?|[.:](?P<col>[0-9]+)(?:-(?:[0-9]+\.)?[0-9]+)?)?"
    r":(?: *(?P<warning>FutureWarning|RuntimeWarning|Warning|warning|W:)"
    r"| *(?P<info>[Ii]nfo|I:|[Nn]ote)"
    r"| *[Ee]rror"
    r"|[0-9]?(?:[^0-9\n]|$)"
    r"|[0-9][0-9][0-9])")

passes = 0
fails = 0


def check(name, ok, detail=""):
    global passes, fails
    if ok:
        passes += 1
    else:
        fails += 1
        print(f"FAIL {name}" + (f": {detail}" if detail else ""))


def run(source, env_path=None):
    """Writes doc.md into a fresh project and runs folio doc.md --pdf."""
    for folder in ("latex", "../latex"):
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs("latex/images")
    with open("doc.md", "wb") as f:
        f.write(source)
    env = {k: v for k, v in os.environ.items() if k not in ("FORCE_COLOR", "NO_COLOR")}
    if env_path is not None:
        env["PATH"] = env_path
    return subprocess.run([FOLIO, "doc.md", "--pdf"], capture_output=True, env=env)


def messages(err):
    """The first lines of the messages: neither folio's own lines, nor the
    source lines and carets under a message."""
    lines = err.decode("utf-8", "replace").splitlines()
    return [l for l in lines if not re.match(r"folio: |  |\s*\d* \|", l)]


def expect_messages(name, result, want, status=1):
    """want: (line, column or None, kind, message) for each message, in order."""
    check(f"{name}-status", result.returncode == status, f"{result.returncode}\n{result.stderr!r}")
    got = messages(result.stderr)
    check(f"{name}-count", len(got) == len(want), f"{got!r}")
    for text, (line, column, kind, message) in zip(got, want):
        gcc = GCC.match(text)
        emacs = EMACS_GNU.match(text)
        check(f"{name}-gcc", gcc is not None, text)
        check(f"{name}-emacs", emacs is not None, text)
        if gcc is None or emacs is None:
            continue
        check(f"{name}-gcc-place", gcc.groups()[:4] == ("doc.md", str(line), str(column or ""), kind),
              f"{gcc.groups()!r} in {text!r}")
        check(f"{name}-gcc-message", gcc.group(5) == message, f"{gcc.group(5)!r}")
        emacs_kind = "warning" if emacs.group("warning") else "error"
        check(f"{name}-emacs-place",
              (emacs.group("file"), emacs.group("line"), emacs.group("col"), emacs_kind) ==
              ("doc.md", str(line), None if column is None else str(column), kind),
              f"{emacs.groupdict()!r} in {text!r}")


os.makedirs(os.path.join(WORK, "proj"), exist_ok=True)
os.chdir(os.path.join(WORK, "proj"))

# A document that builds, with a warning of every kind: parameters replaced
# by their default, an unused footnote, a language without highlighting, an
# entry nothing cites, a line that looks like a figure but is text.
WARNED = (b"!--\nnumbered: maybe\nlanguage: klingon\ntoc: custom {\ndepth: 9\nspacing: triple\n}\n--!\n"
          b"# One\nSee[^u].\n\n[^u]: used\n[^x]: never used\n\n```klingon\nx\n```\n"
          b"```bib\n[k]: book {\ntitle: T\nauthor: A\nyear: 2000\n}\nbib```\n"
          b"![Plot](my plot?.png)\n")
WARNINGS = [
    (13, None, "warning", "footnote [^x] is defined but never referenced"),
    (25, None, "warning", 'this line looks like a figure but "?" is not allowed in an image name: '
                          "it is printed as text"),
    (2, None, "warning", "the numbered parameter will take the default value"),
    (3, None, "warning", "the language parameter will take the default value"),
    (5, None, "warning", "the depth parameter will take the default value"),
    (6, None, "warning", "the spacing parameter will take the default value"),
    (15, None, "warning", 'no highlighting for the language "klingon": the code is printed plain'),
    (19, None, "warning", "bibliography entry [k] is never cited, so the reference list leaves it out"),
]

if MODE == "checks":
    # No latexmk there: folio stops before typesetting.
    bare = os.path.join(WORK, "bare-path")
    os.makedirs(bare, exist_ok=True)
    cases = [
        ("invalid-character", b"# T\nab\x7fc\n", [(2, 3, "error", "invalid character")]),
        # The column counts bytes: the two of the accented letter count twice.
        ("invalid-character-utf8", b"Caf\xc3\xa9 \xe9\n", [(1, 7, "error", "invalid character")]),
        ("syntax-error", b"!--\ncover: fancy {\n}\n--!\n",
         [(2, 14, "error", "syntax error, unexpected text, expecting default or report")]),
        ("footnote-fault", b"a\nb[^1] c\n",
         [(2, 1, "error", 'footnote [^1] has no definition (a line "[^1]: text")')]),
        ("duplicate-label", b"# A {#sec:a}\n# B {#sec:a}\n",
         [(2, 12, "error", "duplicate label {#sec:a}: line 1 has it already")]),
        ("missing-files", b"![Chart, h](chart.png)\n![Runs;style2;csv]{\n  runs.csv\n}\nSee [9] and @fig:none.\n",
         [(1, None, "error", "image not found: latex/images/chart.png, chart.png or images/chart.png"),
          (2, None, "error", "CSV file not found: latex/tex/runs.csv, runs.csv or images/runs.csv"),
          (5, None, "error", "unknown citation [9]: the document has no bibliography"),
          (5, None, "error", "unknown label @fig:none: no {#fig:none} in the document")]),
    ]
    for name, source, want in cases:
        result = run(source, bare)
        expect_messages(name, result, want)
        check(f"{name}-no-stdout", result.stdout == b"", f"{result.stdout!r}")
    # Warnings go to standard error too, before the missing latexmk is told.
    result = run(WARNED, bare)
    expect_messages("warnings", result, WARNINGS)
    check("warnings-no-stdout", result.stdout == b"", f"{result.stdout!r}")
    check("warnings-then-latexmk", b"folio: latexmk not found" in result.stderr, f"{result.stderr!r}")
    # Without --pdf the warnings stay as they were, on standard output.
    plain = subprocess.run([FOLIO, "doc.md"], capture_output=True)
    check("plain-warnings", plain.stdout.startswith(b"Line 13: footnote [^x]") and
          b"The depth parameter will take the default value\n" in plain.stdout and
          plain.stderr == b"", f"{plain!r}")

elif MODE == "latex":
    if shutil.which("latexmk") is None:
        print("SKIPPED: latexmk is not installed (install latexmk and TeX Live to run the typesetting tests)")
        sys.exit(77)
    result = run(b"# Title\nSome text.\n\nThen $\\badcommand$ here.\n")
    expect_messages("latex-error", result, [(4, None, "error", "Undefined control sequence \\badcommand")])
    check("latex-error-no-stdout", result.stdout == b"", f"{result.stdout!r}")
    # pdf=$(folio doc.md --pdf): the path alone, the warnings on standard error.
    result = run(WARNED)
    expect_messages("built-with-warnings", result, WARNINGS, status=0)
    check("built-stdout-is-the-path", result.stdout == b"latex/tex/doc.pdf\n", f"{result.stdout!r}")
    shell = subprocess.run(["bash", "-c", 'pdf=$("$0" doc.md --pdf 2>/dev/null) && printf %s "$pdf"', FOLIO],
                           capture_output=True)
    check("shell-capture", shell.stdout == b"latex/tex/doc.pdf", f"{shell!r}")

print(f"{passes} passed, {fails} failed")
sys.exit(0 if fails == 0 else 1)
