#!/usr/bin/env python3
"""Times folio on generated documents and writes the results table.

Called by bench/run.sh, which installs the tools and builds folio first:

    measure.py FOLIO WORKDIR README [--quick]

Wall time comes from the clock around each child, peak memory from
/usr/bin/time (maximum resident set size); times are medians of several runs. The table goes between the result markers of README.
"""

import os
import platform
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1 << 20
SIZES = [1, 2, 4, 8, 16, 32, 64]
KINDS = [
    ("prose", "headed prose with emphasis, escapes and citations"),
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
GOAL_CMARK = 20.0
GOAL_SCALE = 9.0


def run(cmd, cwd, stdout_path=os.devnull):
    """One timed child run: (seconds, exit status); seconds is None on a timeout."""
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL)
        try:
            proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            return None, -1
        return time.perf_counter() - start, proc.returncode


def peak(cmd, cwd, stdout_path=os.devnull):
    """Maximum resident set size in bytes, from /usr/bin/time: a child forked from
    this Python process would count the parent's pages from before its exec."""
    with open(stdout_path, "wb") as out:
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, cwd=cwd, stdout=out,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
    return int(r.stderr.split()[-1]) * 1024


def median_runs(cmds, cwd, runs):
    """Runs each command once per round, side by side, for several rounds; then
    once more each under /usr/bin/time for the peak memory."""
    times = {k: [] for k in cmds}
    for cmd, stdout_path in cmds.values():
        run(cmd, cwd, stdout_path)  # untimed: the first run of a size pays for a cold start
    for _ in range(runs):
        for k, (cmd, stdout_path) in cmds.items():
            t, rc = run(cmd, cwd, stdout_path)
            if t is None:
                return None
            if rc != 0:
                sys.exit("%s failed with status %d" % (" ".join(cmd), rc))
            times[k].append(t)
    return {k: (statistics.median(times[k]), peak(cmd, cwd, out))
            for k, (cmd, out) in cmds.items()}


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


def main(argv):
    quick = "--quick" in argv
    argv = [a for a in argv if a != "--quick"]
    folio, work, readme = argv[1:4]
    docs = os.path.join(work, "docs")
    os.makedirs(docs, exist_ok=True)
    sizes = SIZES[:4] if quick else SIZES
    out = []

    def say(line=""):
        print(line, flush=True)
        out.append(line)

    say("Machine: " + machine() + ".")
    say()
    say("Scaling: median of several runs per size; MB/s is input megabytes per second;")
    say("peak is the maximum resident set size; bound is 4 x input + 16 MB.")
    say()
    say("| kind | MB | seconds | MB/s | peak MB | bound MB |")
    say("|---|---:|---:|---:|---:|---:|")
    scale, failures, results = {}, [], {}
    for kind, _ in KINDS:
        times = {}
        for mb in sizes:
            path = os.path.join(docs, "%s-%d.md" % (kind, mb))
            generate(kind, "%dM" % mb, path)
            size = os.path.getsize(path)
            cmds = {"folio": ([folio, path], os.devnull)}
            if kind == "prose":
                cmds["cmark"] = (["cmark", "-t", "latex", path], os.path.join(work, "cmark.out"))
                cmds["cat"] = (["cat", path], os.path.join(work, "cat.out"))
            r = median_runs(cmds, work, 7 if mb <= 8 else 5 if mb <= 32 else 3)
            if r is None:
                say("| %s | %d | timeout | | | |" % (kind, mb))
                failures.append("%s %d MB: no result within %d s" % (kind, mb, TIMEOUT))
                break
            t, m = r["folio"]
            times[mb] = t
            bound = 4 * size + 16 * MB
            if m > bound:
                failures.append("%s %d MB: peak %s MB over %s MB" % (kind, mb, fmt_mb(m), fmt_mb(bound)))
            say("| %s | %d | %.4f | %.0f | %s | %s |" % (kind, mb, t, size / MB / t, fmt_mb(m), fmt_mb(bound)))
            if kind == "prose":
                results[mb] = (size, r)
        ratios = [times[8 * s] / times[s] for s in sizes if 8 * s in times]
        scale[kind] = max(ratios) if ratios else None
        if scale[kind] is not None and scale[kind] > GOAL_SCALE:
            failures.append("%s: 8 times the input took %.1f times as long" % (kind, scale[kind]))

    say()
    say("Linear cost: the largest ratio time(8 x size) / time(size) over the sizes (goal at most %.0f)." % GOAL_SCALE)
    say()
    say("| kind | documents | ratio |")
    say("|---|---|---:|")
    for kind, what in KINDS:
        s = scale.get(kind)
        say("| %s | %s | %s |" % (kind, what, "-" if s is None else "%.2f" % s))

    say()
    say("Headed prose against `cmark -t latex` and `cat` of the same file, run side by side")
    say("(each writes its output to a file; goal: cmark / folio at least %.0f)." % GOAL_CMARK)
    say()
    say("| MB | folio s | cmark s | cat s | folio MB/s | cmark MB/s | cat MB/s | cmark / folio | folio / cat |")
    say("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for mb, (size, r) in sorted(results.items()):
        f, c, k = r["folio"][0], r["cmark"][0], r["cat"][0]
        if c / f < GOAL_CMARK:
            failures.append("prose %d MB: only %.1f times faster than cmark" % (mb, c / f))
        say("| %d | %.4f | %.4f | %.4f | %.0f | %.0f | %.0f | %.1f | %.1f |" % (
            mb, f, c, k, size / MB / f, size / MB / c, size / MB / k, c / f, f / k))

    say()
    say("Very large and deep inputs (median of 3 runs):")
    say()
    say("| input | MB | seconds | MB/s | peak MB | bound MB |")
    say("|---|---:|---:|---:|---:|---:|")
    for kind, arg, what in ([] if quick else STRESS):
        path = os.path.join(docs, "stress-%s-%s.md" % (kind, arg))
        generate(kind, arg, path)
        size = os.path.getsize(path)
        r = median_runs({"folio": ([folio, path], os.devnull)}, work, 3)
        if r is None:
            say("| %s | %s | timeout | | | |" % (what, fmt_mb(size)))
            failures.append("%s: no result within %d s" % (what, TIMEOUT))
            continue
        t, m = r["folio"]
        bound = 4 * size + 16 * MB
        if m > bound:
            failures.append("%s: peak %s MB over %s MB" % (what, fmt_mb(m), fmt_mb(bound)))
        say("| %s | %s | %.4f | %.0f | %s | %s |" % (what, fmt_mb(size), t, size / MB / t, fmt_mb(m), fmt_mb(bound)))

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
