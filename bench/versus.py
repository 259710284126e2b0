#!/usr/bin/env python3
"""Two folio binaries side by side on the generated documents: an older one
(BEFORE) and this one (AFTER), taking turns in every round.

    versus.py BEFORE AFTER WORKDIR [SIZES_MB...] [--kinds K,K...]   (default sizes: 8 64)

WORKDIR is where run.sh generated the documents (build-bench/work). Prints a
Markdown table of median seconds and peak memory for each kind and size.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402


def main(argv):
    kinds = [k for k, _ in measure.KINDS]
    if "--kinds" in argv:
        at = argv.index("--kinds")
        kinds = argv[at + 1].split(",")
        argv = argv[:at] + argv[at + 2:]
    before, after, work = (os.path.abspath(a) for a in argv[1:4])
    sizes = [int(s) for s in argv[4:]] or [8, 64]
    docs = os.path.join(work, "docs")
    print("| kind | MB | before s | after s | before / after | before peak MB | after peak MB |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for kind in kinds:
        for mb in sizes:
            path = os.path.join(docs, "%s-%d.md" % (kind, mb))
            measure.generate(kind, "%dM" % mb, path)
            cmds = {"before": measure.folio_cmd(before, work, path),
                    "after": measure.folio_cmd(after, work, path)}
            r = measure.median_runs(cmds, work, 7 if mb <= 8 else 3)
            if r is None:
                print("| %s | %d | over %d s | | | | |" % (kind, mb, measure.TIMEOUT), flush=True)
                continue
            b, a = r["before"], r["after"]
            print("| %s | %d | %.4f | %.4f | %.2f | %s | %s |" % (
                kind, mb, b[0], a[0], b[0] / a[0], measure.fmt_mb(b[1]), measure.fmt_mb(a[1])),
                flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
