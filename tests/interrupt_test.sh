#!/usr/bin/env bash
# Builds cut short and builds at the same time: Ctrl-C (SIGINT to the
# watcher's whole group or to the watcher alone, SIGINT or SIGTERM to a plain
# run's group) while pdflatex runs must leave a readable PDF and a project
# that the next --pdf builds; two --pdf runs in one folder both succeed, one
# after the other; a full disk is named and keeps the last PDF.
# usage: interrupt_test.sh FOLIO WORKDIR [TRIALS]
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
folio=$1
work=$2
trials=${3:-4}
install_hint="install latexmk, TeX Live and poppler-utils to run the typesetting tests"
require_tools latexmk pdflatex biber pdfinfo setsid pgrep
scratch "$work" proj
cd "$work/proj" || exit 1

# A document of several passes: contents, a cross-reference and a bibliography.
write_doc() {
  {
    printf -- '!--\nlanguage: german\ntoc: yes\n--!\n# Einleitung {#sec:ein}\n'
    for i in $(seq 1 40); do
      printf 'Absatz %s über Größen und Maße, siehe @sec:ein und [@weiss1905]. Fassung %s.\n\n' "$i" "$1"
    done
    printf '# Ergebnisse\nDie Messung ergab $x^2 + y^2 = r^2$.\n\n'
    printf '```bib\n[weiss1905]: article {\n    author: Jürgen Weiß\n    title: Über Körper\n    journal: Annalen\n    year: 1905\n}\nbib```\n'
  } > doc.md
}

# Each run starts its own session (setsid): what it started, orphans
# included, is found by the session's number.
# wait_for_pdflatex SID: until a pdflatex runs in that session (at most 30 s).
wait_for_pdflatex() {
  local i
  for i in $(seq 1 3000); do
    pgrep -s "$1" -x pdflatex >/dev/null && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.01
  done
  return 1
}
# readable NAME: the PDF, if there is one, is whole.
readable() {
  if [ -e latex/tex/doc.pdf ] && ! pdfinfo latex/tex/doc.pdf >/dev/null 2>&1; then
    fail "$1" "latex/tex/doc.pdf is not readable"
    return 1
  fi
  return 0
}

write_doc 0
capture "$folio" doc.md --pdf
[ "$status" = 0 ] && pass || fail_run first-build

for trial in $(seq 1 "$trials"); do
  write_doc "$trial"
  rm -f run.err watch.err
  case $((trial % 4)) in
    1 | 2)
      # Ctrl-C at a terminal reaches every process of the watcher's group;
      # a kill of the watcher alone makes it end its build.
      setsid "$folio" doc.md --pdf --watch >watch.out 2>watch.err &
      victim=$!
      signal=INT
      target=$victim
      [ $((trial % 4)) = 1 ] && target=-$victim
      ;;
    *)
      setsid "$folio" doc.md --pdf >run.out 2>run.err &
      victim=$!
      signal=TERM
      [ $((trial % 4)) = 3 ] && signal=INT
      target=-$victim
      ;;
  esac
  if wait_for_pdflatex "$victim"; then
    sleep "0.$((RANDOM % 4))"
    kill -"$signal" -- "$target" 2>/dev/null
  else
    fail "trial-$trial" "no pdflatex seen: $(cat run.err watch.err 2>/dev/null)"
    kill -TERM -- "-$victim" 2>/dev/null
  fi
  wait "$victim" 2>/dev/null
  # What the build started may still be ending.
  for i in $(seq 1 200); do pgrep -s "$victim" >/dev/null || break; sleep 0.05; done
  readable "trial-$trial-cut" || continue
  capture "$folio" doc.md --pdf
  if [ "$status" = 0 ] && pdfinfo latex/tex/doc.pdf >/dev/null 2>&1; then pass; else fail_run "trial-$trial-next-build"; fi
done

# Two runs at once in one folder: the second waits for the first.
write_doc concurrent
"$folio" doc.md --pdf >one.out 2>one.err &
first=$!
"$folio" doc.md --pdf >two.out 2>two.err &
second=$!
wait "$first"
first_status=$?
wait "$second"
second_status=$?
if [ "$first_status" = 0 ] && [ "$second_status" = 0 ] && pdfinfo latex/tex/doc.pdf >/dev/null 2>&1; then
  pass
else
  fail concurrent "statuses $first_status and $second_status: $(cat one.err two.err)"
fi
grep -q 'waiting for another build of latex/ to finish' one.err two.err && pass ||
  fail concurrent-says-it-waits

# Auxiliary files cut in half by a kill: the next build starts again from none.
head -c 200 latex/build/doc.aux > cut.aux && mv cut.aux latex/build/doc.aux
printf '\\@writefile{toc}{\\contentsline {section}{\\numberline {1}Ein' >> latex/build/doc.aux
write_doc after-cut
capture "$folio" doc.md --pdf
if [ "$status" = 0 ] && [[ $err == *"typesetting again from clean auxiliary files"* ]]; then pass; else fail_run cut-aux; fi

# A disk that fills up while pdflatex writes (a limit on the size of files
# stands in for it): the cause is named, the last PDF stays, and the next
# build works.
good=$(md5sum < latex/tex/doc.pdf)
write_doc full
capture bash -c 'trap "" XFSZ; ulimit -f 20; exec "$0" doc.md --pdf' "$folio"
if [ "$status" = 1 ] && [[ $err == *"folio: cannot write latex/build/: File too large (the last PDF is kept)"* ]] &&
  [ "$(md5sum < latex/tex/doc.pdf)" = "$good" ]; then pass; else fail_run disk-full; fi
capture "$folio" doc.md --pdf
if [ "$status" = 0 ] && pdfinfo latex/tex/doc.pdf >/dev/null 2>&1; then pass; else fail_run after-disk-full; fi

# A failed build keeps the last good PDF.
good=$(md5sum < latex/tex/doc.pdf)
printf '# Kaputt\n\n$$\n\\undefinedcommand\n$$\n' > doc.md
capture "$folio" doc.md --pdf
[ "$status" = 1 ] && [ "$(md5sum < latex/tex/doc.pdf)" = "$good" ] && pass || fail_run failed-build-keeps-pdf
# Only once from clean files: the document fails by itself.
capture "$folio" doc.md --pdf
[ "$status" = 1 ] && [[ $err != *"typesetting again"* ]] && pass || fail_run failed-build-not-retried

finish
