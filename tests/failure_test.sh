#!/usr/bin/env bash
# Failure paths of the folio binary: sources that cannot be read or hold bytes
# the language rejects, output folders that cannot be written. Each case
# checks the exact message and exit status, and that the output an earlier
# run left behind is still there, byte for byte.
# usage: failure_test.sh FOLIO
#
# File permissions do not bind root, so as root every run is made as the user
# nobody; the cases that need permissions are skipped without such a user.
set -u
# shellcheck source=SCRIPTDIR/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" || exit 1
scratch=$(mktemp -d /tmp/folio_failure.XXXXXX) || exit 1
trap 'chmod -R u+rwx "$scratch"; rm -rf "$scratch"' EXIT
cp "$1" "$scratch/folio"  # the build folder may be closed to nobody
folio=$scratch/folio
cd "$scratch" || exit 1

as_user=()  # the user the runs are made as
launch=()   # what starts folio, e.g. under a memory limit
can_deny=yes
if [ "$(id -u)" = 0 ]; then
  if id nobody >/dev/null 2>&1 && have setpriv; then
    as_user=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
  elif id nobody >/dev/null 2>&1 && have runuser; then
    as_user=(runuser -u nobody --)
  else
    can_deny=no
    echo "SKIP permission cases: running as root without the user nobody or setpriv/runuser"
  fi
fi
chmod 755 "$scratch"

# fresh: an empty project whose earlier run left latex/tex/doc.tex behind.
earlier='\documentclass{article}

\begin{document}
earlier run
\end{document}'
fresh() {
  rm -rf proj
  mkdir -p proj/latex/tex proj/latex/images
  printf '%s' "$earlier" > proj/latex/tex/doc.tex
  [ -n "${as_user[*]}" ] && chown -R nobody proj
  cd proj || exit 1
}

# run NAME STATUS MESSAGE ARGS...: runs folio in proj; its status must be
# STATUS and its standard error the one line MESSAGE (for a source error:
# MESSAGE, then the two lines of context, which tests/error_context_test.cc
# checks); latex/tex/doc.tex must
# then read $want_tex (the earlier output, unless a case sets it), and no
# temporary file may be left.
run() {
  local name=$1 want_status=$2 want_err=$3$'\n'
  shift 3
  capture "${as_user[@]}" "${launch[@]}" "$folio" "$@"
  if [ "$status" != "$want_status" ]; then fail "$name" "status $status, want $want_status"; return; fi
  if [[ $want_err == "${esc}[1;31mLine "* ]]; then
    if [ "$(printf '%s' "$err" | wc -l)" != 3 ]; then fail "$name" "not three lines: $(printf %q "$err")"; return; fi
    err=${err%%$'\n'*}$'\n'
  fi
  if [ "$err" != "$want_err" ]; then
    fail "$name" "stderr $(printf %q "$err"), want $(printf %q "$want_err")"
    return
  fi
  if [ "$(cat latex/tex/doc.tex)" != "${want_tex-$earlier}" ]; then fail "$name" "latex/tex/doc.tex: $(cat latex/tex/doc.tex)"; return; fi
  if ls latex/tex | grep -q '\.tmp'; then fail "$name" "temporary file left: $(ls latex/tex)"; return; fi
  pass
}

# The expected messages carry the colour codes of a terminal.
export FORCE_COLOR=1
line() { printf '%s' "${esc}[1;31mLine $1${esc}[0m: $2"; }

# Sources that cannot be read: each must leave doc.tex of the earlier run.
fresh
run missing 1 "folio: cannot read doc.md: No such file or directory" doc.md
mkdir doc.md
run folder 1 "folio: cannot read doc.md: Is a directory" doc.md
rmdir doc.md
: > doc.md
run empty 1 "$(line 1 "syntax error, unexpected EoF")" doc.md
cd .. || exit 1

# Bytes the language rejects, each at a known line.
while IFS=';' read -r name bytes at; do
  fresh
  printf "$bytes" > doc.md
  run "$name" 1 "$(line "$at" "invalid character")" doc.md
  cd .. || exit 1
done <<'EOF'
lone-carriage-return;# Title\rText\n;1
nul-in-text;Text\0more\n;1
nul-after-blank-line;\n\n\0\n;3
latin1-in-text;Caf\351 au lait\n;1
latin1-at-line-start;ok\n\351t\351\n;2
latin1-after-heading-marker;ok\n# \311xito\n;2
stray-continuation-byte;ok\nab\251c\n;2
truncated-sequence;caf\303\n;1
latin1-in-parameter;!--\ncover: default {\ntitle: Caf\351\n}\n--!\n;3
latin1-in-bibliography;```bib\n[k]: book {\ntitle: Caf\351\n}\nbib```\n;3
delete;one\ntwo\177\n;2
EOF

# A source after "--" chooses the normal layout; the failure of its run is
# reported the same way.
fresh
printf 'ok\n\351bad\n' > doc.md
run end-of-options 1 "$(line 2 "invalid character")" -- doc.md
expect_absent() { if [ -e "$1" ]; then fail "$2" "$1 was created"; else pass; fi; }
expect_absent ../latex end-of-options-no-dev-layout
cd .. || exit 1

# An output path taken by a folder: nothing is written, the folder stays.
fresh
printf '# Fine\n' > other.md
mkdir latex/tex/other.tex
run output-is-a-folder 1 "folio: cannot write latex/tex/other.tex: Is a directory" other.md
[ -d latex/tex/other.tex ] || fail output-is-a-folder "the folder is gone"
cd .. || exit 1

# Memory that runs out while the tree is built: a clean message and status 2.
# AddressSanitizer reserves far more address space than any such limit.
if grep -qa __asan_init "$folio"; then
  echo "SKIP out-of-memory case: sanitizer build"
else
  fresh
  # Paragraphs of one line each: a node or two for every three bytes (lines
  # of one paragraph would share a node).
  yes $'y\n' | head -c 8000000 > doc.md
  launch=(bash -c 'ulimit -v 40000 && exec "$0" "$@"')
  run out-of-memory 2 "folio: out of memory" doc.md
  launch=()
  cd .. || exit 1
fi

if [ "$can_deny" = yes ]; then
  fresh
  printf '# Hi\n' > doc.md
  chmod 000 doc.md
  run unreadable 1 "folio: cannot read doc.md: Permission denied" doc.md
  chmod 644 doc.md
  chmod 500 latex/tex
  run tex-folder-read-only 1 "folio: cannot write latex/tex/doc.tex: Permission denied" doc.md
  chmod 700 latex/tex

  # A database folder that cannot be written: the document is still written,
  # the earlier database stays as it was, and the run fails.
  printf '```bib\n[k]: misc {\nnote: n\n}\nbib```\n' > doc.md
  mkdir latex/bib
  printf 'earlier database' > latex/bib/bibliography.bib
  [ -n "${as_user[*]}" ] && chown -R nobody latex/bib
  chmod 500 latex/bib
  want_tex='\documentclass{article}

\usepackage[backend=biber]{biblatex}
\addbibresource{../bib/bibliography.bib}

\begin{document}
	\newpage
	\printbibliography
\end{document}'
  run bib-folder-read-only 1 "folio: cannot write latex/bib/bibliography.bib: Permission denied" doc.md
  unset want_tex
  if [ "$(cat latex/bib/bibliography.bib)" != "earlier database" ] || [ "$(ls latex/bib)" != bibliography.bib ]; then
    fail bib-folder-read-only "latex/bib changed: $(ls latex/bib)"
  fi
  chmod 700 latex/bib
  cd .. || exit 1

  # A folder where the project folder cannot be made: the reason is told.
  rm -rf closed && mkdir closed && printf '# Hi\n' > closed/doc.md && chmod 555 closed
  capture "${as_user[@]}" "$folio" closed/doc.md --pdf -o closed
  if [ "$status" = 1 ] && [ "$err" = $'folio: cannot create closed/latex/: Permission denied\n' ]; then
    pass
  else
    fail_run cannot-create-project-folder
  fi
  (cd closed && capture "${as_user[@]}" "$folio" doc.md &&
    { [ "$status" = 1 ] && [ "$err" = $'folio: cannot create latex/: Permission denied\n' ]; }) &&
    pass || fail cannot-create-project-folder-here
  chmod 755 closed
fi

finish
