#!/usr/bin/env bash
# Installs the build packages that are missing (Debian, as root or with sudo)
# and builds folio into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
command -v flex >/dev/null || need+=(flex)
command -v bison >/dev/null || need+=(bison)
[ -f /usr/include/FlexLexer.h ] || need+=(libfl-dev)
[ -d /usr/src/googletest ] || [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# More tools, named COMMAND=PACKAGE[,PACKAGE...] on the command line: the
# packages are installed when the command is missing.
# "tex:FILE=PACKAGE" installs the package when TeX is there but cannot find
# FILE (a distribution installed before the file was needed).
for tool in "$@"; do
  name=${tool%%=*}
  if [ "${name#tex:}" != "$name" ]; then
    command -v kpsewhich >/dev/null && ! kpsewhich "${name#tex:}" >/dev/null || continue
  elif command -v "$name" >/dev/null; then
    continue
  fi
  IFS=, read -ra pkgs <<<"${tool#*=}"
  need+=("${pkgs[@]}")
done
if [ "${#need[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  echo "setup: installing ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
