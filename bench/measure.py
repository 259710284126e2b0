#!/usr/bin/env python3
"""Times folio on generated documents and writes the results table.

Called by bench/run.sh, which installs the tools and builds folio and the
floor program first:

    measure.py FOLIO FLOOR WORKDIR README [--quick] [--kinds K1,K2,...] [--edits]

--quick stops at 8 MB and leaves README alone; --kinds measures only the
named kinds (for instance "line,list1,table1": one huge text line, list body
or table, where a quadratic path would show first), also without README.
--edits runs only the edit-to-PDF measurements of edit_pdf.py.

Wall time comes from the clock around each child, peak memory from
/usr/bin/time (maximum resident set size); times are medians of several runs,
the programs compared taking turns within each round. The tables go between
the result markers of README.
"""

import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

import edit_pdf

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1 << 20
SIZES = [1, 2, 4, 8, 16, 32, 64]
KINDS = [
    ("prose", "headed prose with emphasis, escapes and citations"),
    ("paragraphs", "the same prose, one line a paragraph, blank lines between"),
    ("accented", "the same prose, every other word with a letter beyond ASCII"),
    ("tables", "many pipe tables, all styles"),
    ("lists", "many flat lists of the four kinds"),
    ("nested", "many nested lists, six levels"),
    ("bib", "one bibliography block"),
    ("mixed", "parameter block, prose, figures, tables, lists, bibliography"),
    ("line", "one text line"),
    ("table1", "one table"),
    ("list1", "one list"),
    ("deep", "one nested list, ramps of 500 levels"),
]
# The very large and deep inputs, each run on its own.
STRESS = [
    ("mixed", "50M", "mixed document of 50 MB"),
    ("line", "10M", "single line of 10 MB"),
    ("list1", "10M", "list body of 10 MB"),
    ("table1", "10M", "table body of 10 MB"),
    ("deeplevels", "3000", "nested list 3000 levels deep and back"),
    ("bibentries", "100000", "bibliography of 100,000 entries"),
]
TIMEOUT = 60
ROUNDS = 7            # timed rounds; each runs every size of a kind in turn
GOAL_CMARK = 7.0      # cmark / folio on headed prose, at least
GOAL_FLOOR = 1.6      # folio / floor on headed prose, at most
GOAL_KIND = 0.6       # every other kind's MB/s over prose's, at least
GOAL_SCALE = 9.0      # time(8 x size) / time(size), at most
GOAL_SIZES = [8, 64]  # the sizes at which the ratios count
# The kinds held against the floor and cmark: prose as an editor that wraps
# lines writes it, and as one that soft-wraps does.
PROSE_KINDS = ["prose", "paragraphs"]
# The kinds held to a share of prose's speed.
RATIO_KINDS = ["accented", "tables", "lists", "nested", "bib", "mixed"]


def bound(size):
    """The peak memory allowed for an input of size bytes."""
    return 3 * size + 16 * MB


def remove(paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)


def run(cmd, cwd, stdout_path=os.devnull, clean=()):
    """One timed child run: (seconds, exit status); seconds is None on a timeout.
    The files in clean are removed first, untimed: an output that is already
    there with the same bytes is not written again, and every run here is to
    write its output."""
    remove(clean)
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL)
        # A blocking wait: Popen.wait with a timeout polls with growing sleeps,
        # which rounds short runs up by milliseconds.
        timer = threading.Timer(TIMEOUT, proc.kill)
        timer.start()
        proc.wait()
        seconds = time.perf_counter() - start
        timed_out = not timer.is_alive()
        timer.cancel()
        if timed_out:
            return None, -1
        return seconds, proc.returncode


def peak(cmd, cwd, stdout_path=os.devnull, clean=()):
    """Maximum resident set size in bytes, from /usr/bin/time: a child forked from
    this Python process would count the parent's pages from before its exec."""
    remove(clean)
    with open(stdout_path, "wb") as out:
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, cwd=cwd, stdout=out,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
    return int(r.stderr.split()[-1]) * 1024


def median_runs(cmds, cwd, runs, rounds=None):
    """Runs each command once per round, side by side, for several rounds; then
    once more each under /usr/bin/time for the peak memory. The times of every
    round go into rounds, when given, for ratios within a round."""
    times = {k: [] for k in cmds} if rounds is None else rounds
    times.update({k: [] for k in cmds})
    for cmd, stdout_path, clean in cmds.values():
        run(cmd, cwd, stdout_path, clean)  # untimed: the first run of a size pays for a cold start
    for n in range(runs):
        # A new order each round (the same in every run of the script): a
        # program runs slower right after one that freed much memory, as cmark
        # does, and no program is always the one after it.
        order = list(cmds.items())
        random.Random(n).shuffle(order)
        for k, (cmd, stdout_path, clean) in order:
            t, rc = run(cmd, cwd, stdout_path, clean)
            if t is None:
                return None
            if rc != 0:
                sys.exit("%s failed with status %d" % (" ".join(cmd), rc))
            times[k].append(t)
    return {k: (statistics.median(times[k]), peak(cmd, cwd, out, clean))
            for k, (cmd, out, clean) in cmds.items()}


def paired(rounds, a, b):
    """The median over the rounds of a's time over b's in the same round: the
    machine's speed moves by tens of percent from minute to minute here, and
    two programs that ran within the same second share its state."""
    return statistics.median(x / y for x, y in zip(rounds[a], rounds[b]))


def folio_cmd(folio, work, path):
    """folio on path, its outputs removed before each run."""
    name = os.path.splitext(os.path.basename(path))[0]
    return ([folio, path], os.devnull,
            [os.path.join(work, "latex", "tex", name + ".tex"),
             os.path.join(work, "latex", "bib", "bibliography.bib")])


def generate(kind, size, path):
    gen = os.path.join(HERE, "gen.py")
    if os.path.exists(path) and os.path.getmtime(path) > os.path.getmtime(gen):
        return
    subprocess.run([sys.executable, gen, kind, size, path], check=True)


def machine():
    cpu = platform.processor() or "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    return "%d CPUs (nproc), %s, %.1f GB memory, %s %s" % (
        os.cpu_count(), cpu, mem_kb / (1 << 20), platform.system(), platform.release())


def fmt_mb(b):
    return "%.1f" % (b / MB)


EXAMPLES = os.path.join(os.path.dirname(HERE), "examples")
# A document with neither contents nor references: one pass.
PLAIN = """# Un informe breve

Este documento no tiene índice ni referencias: una sola pasada de pdflatex
basta para que el PDF quede completo. El texto sigue en un segundo párrafo,
con *énfasis* y **negrita**, y termina aquí.
"""


def startup(folio, work, say, quick):
    """The start-up cost on a small document: folio on the showcase against
    `true` and `cat` of the same file, taking turns, many rounds."""
    folder = os.path.join(work, "startup")
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "showcase.md")
    shutil.copy(os.path.join(EXAMPLES, "showcase.md"), source)
    cmds = {
        "folio": folio_cmd(folio, folder, source),
        "true": (["true"], os.devnull, []),
        "cat": (["cat", source], os.path.join(folder, "cat.out"), []),
    }
    rounds = 21 if quick else 101
    r = median_runs(cmds, folder, rounds)
    f, t, c = r["folio"][0], r["true"][0], r["cat"][0]
    say()
    say("Start-up on a small document: examples/showcase.md (%.1f KB), median of %d rounds;"
        % (os.path.getsize(source) / 1024, rounds))
    say("each round runs the three in turn.")
    say()
    say("| program | ms | over `true` ms | peak MB |")
    say("|---|---:|---:|---:|")
    for name, (sec, mem) in (("folio showcase.md", r["folio"]), ("true", r["true"]),
                             ("cat showcase.md", r["cat"])):
        say("| %s | %.2f | %.2f | %s |" % (name, sec * 1000, (sec - t) * 1000, fmt_mb(mem)))


def pdf_text(pdf):
    return subprocess.run(["pdftotext", pdf, "-"], check=True, stdout=subprocess.PIPE).stdout


def edit_one_word(path):
    """Changes one word of running text: the first word of five letters or more
    on the first line that starts with a letter, written backwards."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    in_params = False
    for n, line in enumerate(lines):
        if line.startswith("!--"):
            in_params = True
        if in_params:
            in_params = not line.startswith("--!")
            continue
        if not line[:1].isalpha():
            continue
        m = re.search(r"\b[a-z]{5,}\b", line)
        if m:
            lines[n] = line[:m.start()] + m.group(0)[::-1] + line[m.end():]
            break
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def project(folder, name, text=None):
    """A fresh project folder with the document and the examples' images and data."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "latex", "images"))
    os.makedirs(os.path.join(folder, "latex", "tex", "data"))
    for f in os.listdir(os.path.join(EXAMPLES, "images")):
        shutil.copy(os.path.join(EXAMPLES, "images", f), os.path.join(folder, "latex", "images"))
    for f in os.listdir(os.path.join(EXAMPLES, "data")):
        shutil.copy(os.path.join(EXAMPLES, "data", f), os.path.join(folder, "latex", "tex", "data"))
    source = os.path.join(folder, name + ".md")
    if text is None:
        shutil.copy(os.path.join(EXAMPLES, name + ".md"), source)
    else:
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
    return source


def timed(cmd, cwd):
    start = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return time.perf_counter() - start, r.returncode, r.stdout.decode(errors="replace")


LATEXMK = ["latexmk", "-pdf", "-interaction=nonstopmode", "-halt-on-error"]


def typesetting(folio, work, say):
    """`folio --pdf` from a clean folder and after a one-word edit, against
    latexmk alone with its defaults on the same .tex: times, pdflatex passes,
    and whether the PDFs hold the same text."""
    failures = []
    if not all(shutil.which(t) for t in ("latexmk", "pdflatex", "biber", "pdftotext")):
        say()
        say("Typesetting: skipped, latexmk, pdflatex, biber or pdftotext is missing.")
        return failures
    want = {"showcase": 3, "report": 2, "plain": 1}
    rounds = 3
    rows = []
    for name in ("showcase", "report", "plain"):
        text = PLAIN if name == "plain" else None
        t = {k: [] for k in ("folio clean", "latexmk clean", "folio edit", "latexmk edit")}
        passes, same = {}, True
        for _ in range(rounds):
            a = os.path.join(work, "pdf", "folio")
            b = os.path.join(work, "pdf", "latexmk")
            sa, sb = project(a, name, text), project(b, name, text)
            tex_b = os.path.join(b, "latex", "tex")
            subprocess.run([folio, sb], cwd=b, check=True, stdout=subprocess.DEVNULL)
            for step in ("clean", "edit"):
                if step == "edit":
                    # latexmk takes a file of the same size and the same time
                    # stamp in whole seconds for unchanged; a writer's edit
                    # comes later than that.
                    time.sleep(1.1)
                    edit_one_word(sa)
                    edit_one_word(sb)
                    subprocess.run([folio, sb], cwd=b, check=True, stdout=subprocess.DEVNULL)
                sec, rc, out = timed([folio, sa, "--pdf"], a)
                if rc != 0:
                    sys.exit("folio --pdf failed on %s:\n%s" % (name, out))
                t["folio " + step].append(sec)
                passes["folio " + step] = out.count("folio: running pdflatex")
                sec, rc, out = timed(LATEXMK + [name + ".tex"], tex_b)
                if rc != 0:
                    sys.exit("latexmk failed on %s:\n%s" % (name, out))
                t["latexmk " + step].append(sec)
                passes["latexmk " + step] = out.count("Running 'pdflatex")
                pdf = name + ".pdf"
                same = same and (pdf_text(os.path.join(a, "latex", "tex", pdf)) ==
                                 pdf_text(os.path.join(tex_b, pdf)))
        med = {k: statistics.median(v) for k, v in t.items()}
        rows.append((name, med, passes, same))
        if passes["folio clean"] != want[name]:
            failures.append("%s: %d pdflatex passes from clean, %d are enough"
                            % (name, passes["folio clean"], want[name]))
        if not same:
            failures.append("%s: the PDF text differs from latexmk's" % name)
    say()
    say("Typesetting with `--pdf` against latexmk alone (`%s`, its defaults) on the same"
        % " ".join(LATEXMK))
    say(".tex: from a clean folder, then after a one-word edit of the source; median of %d rounds,"
        % rounds)
    say("the two taking turns; passes are pdflatex runs; text is pdftotext of the two PDFs.")
    say()
    say("| document | folio clean s | latexmk clean s | passes | folio edit s | latexmk edit s | passes | same text |")
    say("|---|---:|---:|---:|---:|---:|---:|---|")
    for name, med, passes, same in rows:
        say("| %s | %.2f | %.2f | %d / %d | %.2f | %.2f | %d / %d | %s |" % (
            name, med["folio clean"], med["latexmk clean"], passes["folio clean"],
            passes["latexmk clean"], med["folio edit"], med["latexmk edit"],
            passes["folio edit"], passes["latexmk edit"], "yes" if same else "no"))
    return failures


def main(argv):
    if "--edits" in argv:
        argv = [a for a in argv if a != "--edits"]
        failures = edit_pdf.run(argv[1], argv[3], print)
        print()
        print("Goals not met: " + ("none." if not failures else ""))
        for f in failures:
            print("- " + f)
        return 1 if failures else 0
    quick = "--quick" in argv
    argv = [a for a in argv if a != "--quick"]
    only = None
    if "--kinds" in argv:
        at = argv.index("--kinds")
        only = set(argv[at + 1].split(",")) if at + 1 < len(argv) else set()
        del argv[at:at + 2]
        unknown = only - {k for k, _ in KINDS}
        if unknown:
            print("measure.py: unknown kinds: " + ", ".join(sorted(unknown)), file=sys.stderr)
            return 2
        quick = True
    folio, floor, work, readme = argv[1:5]
    docs = os.path.join(work, "docs")
    os.makedirs(docs, exist_ok=True)
    sizes = SIZES[:4] if quick else SIZES
    out = []

    def say(line=""):
        print(line, flush=True)
        out.append(line)

    say("Machine: " + machine() + ".")
    say()
    say("Scaling: median of %d rounds, each running every size of the kind in turn; MB/s is" % ROUNDS)
    say("input megabytes per second; peak is the maximum resident set size; bound is 3 x input")
    say("+ 16 MB.")
    say()
    say("| kind | MB | seconds | MB/s | peak MB | bound MB |")
    say("|---|---:|---:|---:|---:|---:|")
    scale, failures, results, speed = {}, [], {}, {}
    for kind, _ in KINDS:
        if only is not None and kind not in only:
            continue
        # Every size of the kind in each round, so that the ratio of 8 times
        # the input to the input is taken within a round too.
        cmds, sizes_of = {}, {}
        for mb in sizes:
            path = os.path.join(docs, "%s-%d.md" % (kind, mb))
            generate(kind, "%dM" % mb, path)
            sizes_of[mb] = os.path.getsize(path)
            cmds[(mb, "folio")] = folio_cmd(folio, work, path)
            if kind in PROSE_KINDS:
                floor_out = os.path.join(work, "floor.tex")
                cmds[(mb, "floor")] = ([floor, path, floor_out], os.devnull, [floor_out])
                cmds[(mb, "cmark")] = (["cmark", "-t", "latex", path], os.path.join(work, "cmark.out"), [])
                cmds[(mb, "cat")] = (["cat", path], os.path.join(work, "cat.out"), [])
        rounds = {}
        r = median_runs(cmds, work, ROUNDS, rounds)
        if r is None:
            say("| %s | | timeout | | | |" % kind)
            failures.append("%s: a run took more than %d s" % (kind, TIMEOUT))
            continue
        for mb in sizes:
            size = sizes_of[mb]
            t, m = r[(mb, "folio")]
            speed[(kind, mb)] = size / MB / t
            b = bound(size)
            if m > b:
                failures.append("%s %d MB: peak %s MB over %s MB" % (kind, mb, fmt_mb(m), fmt_mb(b)))
            say("| %s | %d | %.4f | %.0f | %s | %s |" % (kind, mb, t, size / MB / t, fmt_mb(m), fmt_mb(b)))
            if kind in PROSE_KINDS:
                results[(kind, mb)] = (size, {name: r[(mb, name)] for name in ("folio", "floor", "cmark", "cat")},
                               paired(rounds, (mb, "cmark"), (mb, "folio")),
                               paired(rounds, (mb, "folio"), (mb, "floor")))
        ratios = [paired(rounds, (8 * s, "folio"), (s, "folio")) for s in sizes if 8 * s in sizes]
        scale[kind] = max(ratios) if ratios else None
        if scale[kind] is not None and scale[kind] > GOAL_SCALE:
            failures.append("%s: 8 times the input took %.1f times as long" % (kind, scale[kind]))

    say()
    say("Linear cost: time(8 x size) / time(size) within a round, its median over the rounds; the")
    say("largest over the sizes (goal at most %.0f)." % GOAL_SCALE)
    say()
    say("| kind | documents | ratio |")
    say("|---|---|---:|")
    for kind, what in KINDS:
        s = scale.get(kind)
        say("| %s | %s | %s |" % (kind, what, "-" if s is None else "%.2f" % s))

    say()
    say("Headed prose, wrapped (prose) and one line a paragraph (paragraphs), against the floor")
    say("program (bench/floor.cc: one read, the specials escaped")
    say("through a table, one write and rename), `cmark -t latex` and `cat`, taking turns in each")
    say("round; each writes its output to a file. Times are medians; a ratio is the median over the")
    say("rounds of the ratio within a round. Goals at %s MB: cmark / folio at least %.0f, folio /"
        % (" and ".join(map(str, GOAL_SIZES)), GOAL_CMARK))
    say("floor at most %.1f." % GOAL_FLOOR)
    say()
    say("| kind | MB | folio s | floor s | cmark s | cat s | folio MB/s | floor MB/s | cmark MB/s | cmark / folio | folio / floor |")
    say("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for (kind, mb), (size, r, over_cmark, over_floor) in sorted(
            results.items(), key=lambda item: (PROSE_KINDS.index(item[0][0]), item[0][1])):
        f, fl, c, k = r["folio"][0], r["floor"][0], r["cmark"][0], r["cat"][0]
        if mb in GOAL_SIZES and over_cmark < GOAL_CMARK:
            failures.append("%s %d MB: only %.1f times faster than cmark" % (kind, mb, over_cmark))
        if mb in GOAL_SIZES and over_floor > GOAL_FLOOR:
            failures.append("%s %d MB: %.2f times the floor's time" % (kind, mb, over_floor))
        say("| %s | %d | %.4f | %.4f | %.4f | %.4f | %.0f | %.0f | %.0f | %.1f | %.2f |" % (
            kind, mb, f, fl, c, k, size / MB / f, size / MB / fl, size / MB / c, over_cmark, over_floor))

    say()
    say("Every other kind against headed prose: MB/s over prose's MB/s at the same size (goal at")
    say("least %.1f for %s)." % (GOAL_KIND, ", ".join(RATIO_KINDS)))
    say()
    shown = [mb for mb in sizes if mb in GOAL_SIZES] or sizes[-1:]
    say("| kind | " + " | ".join("%d MB" % mb for mb in shown) + " |")
    say("|---|" + "---:|" * len(shown))
    for kind, _ in KINDS[1:]:
        cells = []
        for mb in shown:
            if (kind, mb) not in speed or ("prose", mb) not in speed:
                cells.append("-")
                continue
            ratio = speed[(kind, mb)] / speed[("prose", mb)]
            cells.append("%.2f" % ratio)
            if kind in RATIO_KINDS and mb in GOAL_SIZES and ratio < GOAL_KIND:
                failures.append("%s %d MB: %.2f of prose's MB/s" % (kind, mb, ratio))
        say("| %s | %s |" % (kind, " | ".join(cells)))

    say()
    say("Very large and deep inputs (median of 3 runs):")
    say()
    say("| input | MB | seconds | MB/s | peak MB | bound MB |")
    say("|---|---:|---:|---:|---:|---:|")
    for kind, arg, what in ([] if quick else STRESS):
        path = os.path.join(docs, "stress-%s-%s.md" % (kind, arg))
        generate(kind, arg, path)
        size = os.path.getsize(path)
        r = median_runs({"folio": folio_cmd(folio, work, path)}, work, 3)
        if r is None:
            say("| %s | %s | timeout | | | |" % (what, fmt_mb(size)))
            failures.append("%s: no result within %d s" % (what, TIMEOUT))
            continue
        t, m = r["folio"]
        b = bound(size)
        if m > b:
            failures.append("%s: peak %s MB over %s MB" % (what, fmt_mb(m), fmt_mb(b)))
        say("| %s | %s | %.4f | %.0f | %s | %s |" % (what, fmt_mb(size), t, size / MB / t, fmt_mb(m), fmt_mb(b)))

    startup(folio, work, say, quick)
    if not quick:
        failures += typesetting(folio, work, say)
        failures += edit_pdf.run(folio, work, say)

    say()
    say("Goals not met: " + ("none." if not failures else ""))
    for f in failures:
        say("- " + f)

    if not quick:
        write_readme(readme, out)
    return 1 if failures else 0


BEGIN, END = "<!-- results: written by bench/run.sh -->", "<!-- end of results -->"


def write_readme(readme, lines):
    with open(readme) as f:
        text = f.read()
    head, rest = text.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    stamp = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    body = "\n".join(["", "Run of " + stamp + ".", ""] + lines + [""])
    with open(readme, "w") as f:
        f.write(head + BEGIN + "\n" + body + END + tail)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
