#!/bin/sh
# `cmake --install` of the build into a fresh prefix: quibran runs from
# there, started in another directory, and finds the files it reads beside
# it (test 5 compares its screens with the installed reference data).
# zelaudio names its files by bare name, so it runs in the directory that
# holds them: the installed programs' own, where its SPDIF test (7) and its
# sample-playing test (13) pass on the installed firmware and sample files.
#   check_install.sh <cmake> <build directory>
set -e
prefix=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT
"$1" --install "$2" --prefix "$prefix" >/dev/null
printf 'clock = virtual\n' >"$elsewhere/machine.txt"
cd "$elsewhere"
status=0
SIMPC_MACHINE=$elsewhere/machine.txt "$prefix/bin/quibran" -nw 4 5 >run.txt 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! grep -q "^Test suite ran 1 of 1 times" run.txt; then
  cat run.txt
  echo "the installed quibran failed (exit code $status)"
  exit 1
fi
cd "$prefix/bin"
SIMPC_MACHINE=$elsewhere/machine.txt ./zelaudio -nw 7 13 >"$elsewhere/zelaudio.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! grep -q "^No failures detected." "$elsewhere/zelaudio.txt"; then
  cat "$elsewhere/zelaudio.txt"
  echo "the installed zelaudio failed (exit code $status)"
  exit 1
fi
echo "installed quibran ran tests 4 and 5, installed zelaudio tests 7 and 13"
