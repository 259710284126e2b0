#!/usr/bin/env python3
"""Edit to PDF: `folio --pdf` against latexmk alone on the same .tex, for the
showcase and a thesis of about 30 pages (chapters, figures, tables, a
bibliography): a clean build, then a one-word edit, an edit that adds a
citation and a change of the preamble, and the showcase under `--watch`
(save to new PDF). Every step's pages are compared (pdftoppm -gray).

    edit_pdf.py FOLIO WORKDIR     prints the table; exit status 1 when a goal fails

measure.py runs it as part of bench/run.sh and writes the table into
bench/README.md.
"""

import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(os.path.dirname(HERE), "examples")
LATEXMK = ["latexmk", "-pdf", "-interaction=nonstopmode", "-halt-on-error"]
ROUNDS = 3

GOAL_WORD = 0.4          # s, one-word edit of the showcase
GOAL_WORD_RATIO = 0.4    # of latexmk's time on the same .tex
GOAL_THESIS = 0.6        # s, one-word edit of the thesis
GOAL_WATCH = 0.5         # s, save to new PDF under --watch, showcase
GOAL_CLEAN = 1.05        # clean build of the showcase over latexmk's

WORDS = ("el la los las un una del al que en por con para como sobre entre cada "
         "ensayo modelo tensión ciclo fatiga térmica probeta carga medida resultado "
         "análisis temperatura presión material acero placa tubo intercambiador "
         "deformación curva límite valor método norma equipo serie datos error "
         "régimen fluido calor flujo pared espesor grieta inicio vida número").split()


def sentence(rng, cites):
    n = rng.randint(9, 18)
    words = [rng.choice(WORDS) for _ in range(n)]
    words[0] = words[0].capitalize()
    r = rng.random()
    if r < 0.08:
        words[rng.randrange(1, n)] = "*" + rng.choice(WORDS) + "*"
    elif r < 0.12:
        words.append("[@%s]" % rng.choice(cites))
    elif r < 0.15:
        words.append("($\\Delta T = %d$ K)" % rng.randint(20, 180))
    return " ".join(words) + "."


def thesis(chapters=5, sections=3, paragraphs=5, entries=12):
    """A thesis in Spanish of about 30 pages, the same every time."""
    rng = random.Random(29)
    cites = ["ref%02d" % i for i in range(entries)]
    out = ["!--", "class: report", "language: spanish", "chapters: yes", "numbered: yes",
           "toc: yes", "lof: yes", "lot: yes", "cover: report {", "    logo: logo.png",
           "    institution: Universidad Politécnica de Cataluña",
           "    title: Fatiga térmica de intercambiadores de calor",
           "    subject: Tesis doctoral", "    author: José Núñez", "    place: Barcelona",
           "    date: today", "}", "--!"]
    for c in range(chapters):
        out.append("# Capítulo %d sobre la %s {#sec:c%d}" % (c + 1, rng.choice(WORDS), c))
        for s in range(sections):
            out.append("## Sección de %s y %s" % (rng.choice(WORDS), rng.choice(WORDS)))
            for _ in range(paragraphs):
                out.append(" ".join(sentence(rng, cites) for _ in range(rng.randint(6, 8))))
                out.append("")
            if s == 0:
                out.append("![Curva medida en el capítulo %d, width=8cm {#fig:c%d}](%s)"
                           % (c + 1, c, "eff-curve.png" if c % 2 else "chart.png"))
                out.append("")
            if s == 1:
                out.append("![Ensayos del capítulo %d {#tbl:c%d}; style1-blue]{" % (c + 1, c))
                out.append("Probeta|ΔT (°C)|Ciclos")
                out.append(":--|<->|--:")
                for row in range(5):
                    out.append("%s-%d|%.1f|%d" % ("ABCDE"[row], c + 1, rng.uniform(20, 180),
                                                  rng.randint(1000, 20000)))
                out.append("}")
                out.append("")
            if s == 2:
                out.append("$$")
                out.append("N_f = C \\left( \\frac{\\Delta\\varepsilon}{2} \\right)^{-%d}" % (c + 1))
                out.append("$$ {#eq:c%d}" % c)
                out.append("La @eq:c%d y la @fig:c%d resumen el capítulo [@%s]." % (c, c, cites[c]))
                out.append("")
    out.append("```bib")
    for i, key in enumerate(cites):
        out += ["[%s]: book {" % key, "    author: Autor Número %d" % i,
                "    title: Tratado de %s y %s" % (rng.choice(WORDS), rng.choice(WORDS)),
                "    publisher: Editorial", "    year: %d" % (1950 + i * 5), "}"]
    out.append("bib```")
    return "\n".join(out) + "\n"


def project(folder, name, text):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "latex", "images"))
    os.makedirs(os.path.join(folder, "latex", "tex", "data"))
    for f in os.listdir(os.path.join(EXAMPLES, "images")):
        shutil.copy(os.path.join(EXAMPLES, "images", f), os.path.join(folder, "latex", "images"))
    for f in os.listdir(os.path.join(EXAMPLES, "data")):
        shutil.copy(os.path.join(EXAMPLES, "data", f), os.path.join(folder, "latex", "tex", "data"))
    source = os.path.join(folder, name + ".md")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    return source


def edit(path, how):
    """One writer's edit: a word written backwards, a citation added to the
    first line that cites, or a change of the document's language."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    params = False
    for n, line in enumerate(lines):
        if line.startswith("!--"):
            params = True
            if how == "preamble" and not any(l.startswith("language:") for l in lines):
                lines.insert(n + 1, "language: english")
                break
        if params:
            params = not line.startswith("--!")
            if how == "preamble" and line.startswith("language:"):
                lines[n] = "language: catalan"
                break
            continue
        if not line[:1].isalpha():
            continue
        if how == "word":
            m = re.search(r"\b[a-z]{5,}\b", line)
            if m:
                lines[n] = line[:m.start()] + m.group(0)[::-1] + line[m.end():]
                break
        if how == "cite":
            m = re.search(r"\[@?[\w-]+\]", line)
            if m and not line.startswith("["):
                lines[n] = line + " Again " + m.group(0) + "."
                break
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def timed(cmd, cwd, env=None):
    start = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=600, env=env)
    return time.perf_counter() - start, r.returncode, r.stdout.decode(errors="replace")


def pages(pdf, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run(["pdftoppm", "-gray", "-r", "50", pdf, os.path.join(out, "p")], check=True)
    result = []
    for name in sorted(os.listdir(out)):
        with open(os.path.join(out, name), "rb") as f:
            result.append(f.read())
    return result


def wait_for_format(tex_dir, name, seconds=60):
    """The format that the build made in the background: not part of a step."""
    if os.environ.get("FOLIO_FORMAT") == "off":
        return
    deadline = time.time() + seconds
    deps = os.path.join(tex_dir, name + ".fmt.deps")
    while time.time() < deadline and not os.path.exists(deps):
        time.sleep(0.05)
    time.sleep(0.2)


def watch_save(folio, work, text, rounds):
    """Seconds from a saved one-word edit to the new PDF under --pdf --watch."""
    a = os.path.join(work, "watch")
    source = project(a, "showcase", text)
    proc = subprocess.Popen([folio, source, "--pdf", "--watch"], cwd=a, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    pdf = os.path.join(a, "latex", "tex", "showcase.pdf")
    times = []
    try:
        deadline = time.time() + 60
        while not os.path.exists(pdf) and time.time() < deadline:
            time.sleep(0.02)
        wait_for_format(os.path.join(a, "latex", "tex"), "showcase")
        for _ in range(rounds + 1):
            # A build after the first: the format is made once the first PDF is there.
            before = os.stat(pdf).st_mtime_ns
            time.sleep(1.1)
            start = time.perf_counter()
            edit(source, "word")
            while os.stat(pdf).st_mtime_ns == before and time.perf_counter() - start < 30:
                time.sleep(0.005)
            times.append(time.perf_counter() - start)
    finally:
        proc.terminate()
        proc.wait(timeout=10)
    return statistics.median(times[1:])


def run(folio, work, say):
    failures = []
    tools = ("latexmk", "pdflatex", "biber", "pdftoppm", "kpsewhich")
    if not all(shutil.which(t) for t in tools):
        say()
        say("Edit to PDF: skipped, latexmk, pdflatex, biber or pdftoppm is missing.")
        return failures
    with open(os.path.join(EXAMPLES, "showcase.md"), encoding="utf-8") as f:
        showcase = f.read()
    docs = {"showcase": showcase, "thesis": thesis()}
    steps = ("clean", "word", "cite", "preamble")
    rows = []
    different = []
    page_count = {}
    for name, text in docs.items():
        t = {(who, s): [] for who in ("folio", "latexmk") for s in steps}
        used = {}
        for r in range(ROUNDS):
            a = os.path.join(work, "edit", name, "folio")
            b = os.path.join(work, "edit", name, "latexmk")
            sa, sb = project(a, name, text), project(b, name, text)
            tex_a, tex_b = os.path.join(a, "latex", "tex"), os.path.join(b, "latex", "tex")
            for step in steps:
                if step != "clean":
                    # latexmk takes a file of the same size and time stamp in
                    # whole seconds for unchanged; a writer's edit comes later.
                    time.sleep(1.1)
                    edit(sa, step)
                    edit(sb, step)
                subprocess.run([folio, sb], cwd=b, check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                sec, rc, out = timed([folio, sa, "--pdf"], a)
                if rc != 0:
                    sys.exit("folio --pdf failed on %s (%s):\n%s" % (name, step, out))
                t[("folio", step)].append(sec)
                used[step] = "with" if "with the preamble's format" in out else "without"
                sec, rc, out = timed(LATEXMK + [name + ".tex"], tex_b)
                if rc != 0:
                    sys.exit("latexmk failed on %s (%s):\n%s" % (name, step, out))
                t[("latexmk", step)].append(sec)
                if r == 0:
                    pa = pages(os.path.join(tex_a, name + ".pdf"), os.path.join(work, "pages-a"))
                    pb = pages(os.path.join(tex_b, name + ".pdf"), os.path.join(work, "pages-b"))
                    page_count[name] = len(pb)
                    if pa != pb:
                        different.append("%s after %s" % (name, step))
                wait_for_format(tex_a, name)
        med = {k: statistics.median(v) for k, v in t.items()}
        rows.append((name, med, used))
    watch = watch_save(folio, work, showcase, ROUNDS)

    say()
    say("Edit to PDF: `folio --pdf` against latexmk alone (`%s`) on the same .tex," % " ".join(LATEXMK))
    say("median of %d rounds; each step's pages compared with pdftoppm -gray. The showcase has %d"
        % (ROUNDS, page_count.get("showcase", 0)))
    say("pages, the thesis (chapters, figures, tables, 12 references) %d. A format of the preamble"
        % page_count.get("thesis", 0))
    say("is made after a clean build and after a preamble change, in the background, before the next step.")
    say()
    say("| document | step | folio s | latexmk s | ratio | format |")
    say("|---|---|---:|---:|---:|---|")
    for name, med, used in rows:
        for step in steps:
            f, l = med[("folio", step)], med[("latexmk", step)]
            say("| %s | %s | %.2f | %.2f | %.2f | %s |" % (name, step, f, l, f / l, used[step]))
    say()
    say("Save to new PDF under `--pdf --watch`, showcase, one-word edit: %.2f s (median)." % watch)
    say("Pages the same as latexmk's after every step: %s."
        % ("yes" if not different else "no, " + ", ".join(different)))

    med = {name: m for name, m, _ in rows}
    word = med["showcase"][("folio", "word")]
    if word > GOAL_WORD:
        failures.append("showcase one-word edit: %.2f s, over %.1f s" % (word, GOAL_WORD))
    ratio = word / med["showcase"][("latexmk", "word")]
    if ratio > GOAL_WORD_RATIO:
        failures.append("showcase one-word edit: %.2f of latexmk's time, over %.1f" % (ratio, GOAL_WORD_RATIO))
    thesis_word = med["thesis"][("folio", "word")]
    if thesis_word > GOAL_THESIS:
        failures.append("thesis one-word edit: %.2f s, over %.1f s" % (thesis_word, GOAL_THESIS))
    if watch > GOAL_WATCH:
        failures.append("showcase under --watch: %.2f s to the new PDF, over %.1f s" % (watch, GOAL_WATCH))
    clean = med["showcase"][("folio", "clean")] / med["showcase"][("latexmk", "clean")]
    if clean > GOAL_CLEAN:
        failures.append("showcase clean build: %.2f of latexmk's time, over %.2f" % (clean, GOAL_CLEAN))
    for d in different:
        failures.append("pages differ from latexmk's: " + d)
    return failures


def main(argv):
    folio, work = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    os.makedirs(work, exist_ok=True)
    failures = run(folio, work, print)
    print()
    print("Goals not met: " + ("none." if not failures else ""))
    for f in failures:
        print("- " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
