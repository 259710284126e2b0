#!/usr/bin/env bash
# folio SOURCE --watch: a build at the start, one after an edit that breaks
# the source (the error on standard error, the earlier output kept), one
# after the edit that mends it (the same output as a fresh run), one after a
# change of an image the document names and none for a file it does not
# name, builds when named files appear, also beside the source; SIGINT ends
# it with status 0. The same for either watcher (inotify, or stat() every
# 250 ms). Every build ends with one status line with the clock time:
# written, up to date or the number of errors, the errors after it.
# --open starts the desktop's viewer once. Every wait is bounded.
# usage: watch_test.sh FOLIO WORKDIR
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$1
work=$2
scratch "$work" proj/latex/images fresh
cd "$work/proj" || exit 1

# fail_watch NAME: a failed check, with what the watcher said.
fail_watch() {
  fail "$1"
  echo "--- stderr of the watcher:"
  cat err.txt
}

pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; }
trap cleanup EXIT

# A status line, for the product in $product.
clock='\[[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\]'
product='latex/tex/doc\.tex'
status() { printf '^folio: %s (%s written in [0-9]+\\.[0-9]{2} s|up to date|[0-9]+ errors?)$' "$clock" "$product"; }
status_re=$(status)
written_re="^folio: $clock $product written in [0-9]+\\.[0-9]{2} s\$"
builds() { grep -cE "$status_re" err.txt; }
# wait_builds N [SECONDS]: until the watcher has reported N builds, at most
# SECONDS (20).
wait_builds() {
  local i
  for ((i = 0; i < ${2:-20} * 20; i++)); do
    [ "$(builds)" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# stop: SIGINT, then at most 10 seconds for the watcher to end; its status
# must be 0.
stop() {
  local i status
  kill -INT "$pid"
  for ((i = 0; i < 200; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail_watch "$1 (still running)"
    return
  fi
  wait "$pid"
  status=$?
  pid=
  if [ "$status" = 0 ]; then pass; else fail_watch "$1 (status $status)"; fi
}
# same_as_fresh: latex/tex/doc.tex is what a run by hand writes for doc.md.
same_as_fresh() {
  cp doc.md "$work/fresh/doc.md"
  (cd "$work/fresh" && "$folio" doc.md) || return 1
  cmp -s latex/tex/doc.tex "$work/fresh/latex/tex/doc.tex"
}

printf 'Bild\n' > latex/images/plot.png
first='# Messungen
Die Werte in **Tabelle 1** sind gerundet.
![Verlauf](plot)
'
printf '%s' "$first" > doc.md
env FORCE_COLOR=1 "$folio" doc.md --watch > out.txt 2> err.txt &
pid=$!

if wait_builds 1 && [ "$(head -1 err.txt)" = "folio: watching doc.md (Ctrl-C ends)" ] &&
  grep -qE "$written_re" err.txt && same_as_fresh; then
  pass
else
  fail_watch first-build
fi
good=$(cat latex/tex/doc.tex)

# A save that changes nothing builds, and says so; the output is left alone.
touch doc.md
if wait_builds 2 && tail -1 err.txt | grep -qE "^folio: $clock up to date\$" &&
  [ "$(cat latex/tex/doc.tex)" = "$good" ]; then
  pass
else
  fail_watch up-to-date
fi

# An edit in place that breaks the source: the count, then the error, and
# the output stays.
printf '# Messungen\nFehler\177 hier\n' > doc.md
if wait_builds 3 && grep -A1 -E "^folio: $clock 1 error\$" err.txt | tail -1 | grep -q '^doc\.md:2:7: ' &&
  grep -qxF "doc.md:2:7: ${esc}[1;31merror:${esc}[0m invalid character" err.txt &&
  grep -qxF '   2 | Fehler? hier' err.txt && grep -qxF '     |       ^ byte 0x7F (DEL)' err.txt && [ "$(cat latex/tex/doc.tex)" = "$good" ]; then
  pass
else
  fail_watch error-build
fi

# An edit saved the way many editors do, through a new file renamed over
# the old one: the build is right again.
second='# Messungen
Die Werte sind jetzt *genau*.
![Verlauf](plot)
'
printf '%s' "$second" > doc.md.new && mv doc.md.new doc.md
if wait_builds 4 && [ "$(tail -1 err.txt | grep -cE "$written_re")" = 1 ] &&
  grep -q 'genau' latex/tex/doc.tex && same_as_fresh; then
  pass
else
  fail_watch mended-build
fi

# A file the document does not name changes nothing; its image does.
printf 'other\n' > latex/images/other.png
printf 'x\n' > notes.txt
# Long enough for the polling watcher to have looked twice.
sleep 1
if [ "$(builds)" = 4 ]; then pass; else fail_watch unnamed-file; fi
printf 'Bild 2\n' > latex/images/plot.png
if wait_builds 5; then pass; else fail_watch image-change; fi

stop sigint
# Nothing on standard output, and every line of standard error is a status
# line, the start line or part of the one error.
if [ ! -s out.txt ] && [ "$(grep -cvE "$status_re|^folio: watching |^doc\.md:2:7: |^   2 \||^     \|" err.txt)" = 0 ]; then
  pass
else
  fail_watch "other output"
fi

# The builds get the options of the watcher, those before the source too.
mkdir -p "$work/dev/sub"
cd "$work/dev/sub" || exit 1
printf '# Hallo\n' > doc.md
"$folio" --dev doc.md --watch > out.txt 2> err.txt &
pid=$!
product='\.\./latex/tex/doc\.tex'
status_re=$(status)
if wait_builds 1 && grep -qE "^folio: $clock \.\./latex/tex/doc\.tex written" err.txt && [ -f ../latex/tex/doc.tex ] && [ ! -e latex ]; then pass; else fail_watch dev-layout; fi
stop dev-sigint

# Named files that do not exist yet: a CSV file in a folder still to be
# made, watched through the folder above it, and an image named without
# extension.
mkdir -p "$work/appear"
cd "$work/appear" || exit 1
printf '# Neu\n![Bild](neu)\n![Werte;csv]{\ndata/werte.csv\n}\n' > doc.md
"$folio" doc.md --watch > out.txt 2> err.txt &
pid=$!
product='latex/tex/doc\.tex'
status_re=$(status)
if wait_builds 1 && mkdir latex/tex/data && wait_builds 2; then pass; else fail_watch appear-folder; fi
printf 'a,b\n1,2\n' > latex/tex/data/werte.csv
if wait_builds 3; then pass; else fail_watch appear-csv; fi
printf 'Bild\n' > latex/images/neu.png
if wait_builds 4 && sleep 0.5 && [ "$(builds)" = 4 ]; then pass; else fail_watch appear-image; fi
stop appear-sigint

# An image beside the source, in its images/ folder: its change builds.
mkdir -p "$work/beside/images"
cd "$work/beside" || exit 1
printf 'Bild\n' > images/bild.png
printf '# Neben\n![Bild](bild.png)\n' > doc.md
"$folio" doc.md --watch > out.txt 2> err.txt &
pid=$!
if wait_builds 1 && printf 'Bild 2\n' > images/bild.png && wait_builds 2; then
  pass
else
  fail_watch beside-image
fi
stop beside-sigint

# With --pdf every build typesets too, latexmk running again only for what
# changed (skipped without latexmk); an image beside the source is copied
# into the project, and the copy starts no build of its own.
if have latexmk; then
  mkdir -p "$work/pdf/images"
  cd "$work/pdf" || exit 1
  png() { printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xff\xff\x3f\x00\x05\xfe\x02\xfe\x0d\xef\x46\xb8\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' > "$1"; }
  png images/bild.png
  printf '# Bericht\nErste Fassung.\n![Bild, width=1cm, h](bild.png)\n' > doc.md
  "$folio" doc.md --pdf --watch > out.txt 2> err.txt &
  pid=$!
  product='latex/tex/doc\.pdf'
  status_re=$(status)
  written_re="^folio: $clock $product written in [0-9]+\\.[0-9]{2} s\$"
  if wait_builds 1 120 && grep -qE "$written_re" err.txt &&
    [ -s latex/tex/doc.pdf ] && cmp -s images/bild.png latex/images/bild.png; then
    pass
  else
    fail_watch pdf-first-build
  fi
  touch images/bild.png
  if wait_builds 2 120 && grep -qF 'folio: copied images/bild.png to latex/images/bild.png' err.txt &&
    sleep 1 && [ "$(builds)" = 2 ]; then
    pass
  else
    fail_watch pdf-copy-builds-nothing
  fi
  printf '# Bericht\nZweite Fassung.\n![Bild, width=1cm, h](bild.png)\n' > doc.md
  # The copy left the PDF as it was, or typeset it again: either is right.
  if wait_builds 3 120 && tail -1 err.txt | grep -qE "$written_re" &&
    [ "$(grep -cE "$written_re" err.txt)" -ge 2 ]; then
    pass
  else
    fail_watch pdf-second-build
  fi
  if have pdftotext; then
    if pdftotext latex/tex/doc.pdf - | grep -q 'Zweite Fassung'; then pass; else fail_watch pdf-text; fi
  fi
  # A save that changes nothing: latexmk leaves the PDF alone, and the line
  # says so.
  pdf_time=$(stat -c %Y.%y latex/tex/doc.pdf)
  touch doc.md
  if wait_builds 4 120 && tail -1 err.txt | grep -qE "^folio: $clock up to date\$" &&
    [ "$(stat -c %Y.%y latex/tex/doc.pdf)" = "$pdf_time" ]; then
    pass
  else
    fail_watch pdf-up-to-date
  fi
  # Every error of the build is counted, and each follows the count.
  printf '# Bericht\n![x](fehlt1.png)\n![y](fehlt2.png)\n' > doc.md
  if wait_builds 5 120 && sed -nE "/^folio: $clock 2 errors\$/,\$p" err.txt |
    grep -cE '^doc\.md:[23]: error: image not found' | grep -qx 2; then
    pass
  else
    fail_watch pdf-two-errors
  fi
  stop pdf-sigint

  # --open: the viewer once, after the first good build, with the PDF.
  mkdir -p "$work/open/bin"
  cd "$work/open" || exit 1
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/opened.txt"\n' "$work/open" > bin/xdg-open
  cp bin/xdg-open bin/open
  chmod +x bin/xdg-open bin/open
  printf '# Kaputt\n![x](fehlt.png)\n' > doc.md
  PATH="$work/open/bin:$PATH" "$folio" doc.md --pdf --watch --open > out.txt 2> err.txt &
  pid=$!
  product='latex/tex/doc\.pdf'
  status_re=$(status)
  # A failed build opens nothing; the good ones after it open the PDF once.
  if wait_builds 1 120 && sleep 0.5 && [ ! -e opened.txt ]; then pass; else fail_watch open-not-on-error; fi
  printf '# Heil\nErste.\n' > doc.md
  wait_builds 2 120
  printf '# Heil\nZweite.\n' > doc.md
  wait_builds 3 120
  for ((i = 0; i < 100; i++)); do [ -s opened.txt ] && break; sleep 0.05; done
  sleep 0.5
  if [ "$(cat opened.txt 2>/dev/null)" = latex/tex/doc.pdf ]; then pass; else fail_watch "open-once (opened: $(cat opened.txt 2>/dev/null))"; fi
  stop open-sigint
else
  echo "SKIP --pdf --watch: latexmk not found"
fi

# A source that is a symbolic link: a save to its target builds, and so does
# a save to the new target once the link is pointed elsewhere.
scratch "$work/link" drafts
cd "$work/link" || exit 1
product='latex/tex/brief\.tex'
status_re=$(status)
printf '# Erste Fassung\n' > drafts/one.md
printf '# Zweite Fassung\n' > drafts/two.md
ln -s drafts/one.md brief.md
"$folio" brief.md --watch > out.txt 2> err.txt &
pid=$!
wait_builds 1
printf '# Erste Fassung, geändert\n' > drafts/one.md
if wait_builds 2 && grep -q 'geändert' latex/tex/brief.tex; then pass; else fail_watch link-target-saved; fi
ln -sfn drafts/two.md brief.md
if wait_builds 3 && grep -q 'Zweite Fassung' latex/tex/brief.tex; then pass; else fail_watch link-retargeted; fi
printf '# Zweite Fassung, geändert\n' > drafts/two.md
if wait_builds 4 && grep -q 'Zweite Fassung, geändert' latex/tex/brief.tex; then pass; else fail_watch new-target-saved; fi
stop link-sigint

# --open has nothing to open without a PDF: a usage error, as without --watch.
cd "$work" || exit 1
for args in "--watch --open" "--pdf --open" "--open"; do
  # shellcheck disable=SC2086
  "$folio" proj/doc.md $args > out.txt 2> err.txt
  status=$?
  if [ "$status" = 2 ] && grep -qxF 'folio: --open needs --watch and --pdf' err.txt; then
    pass
  else
    fail "open-needs-pdf ($args)" "status $status: $(cat err.txt)"
  fi
done

finish
