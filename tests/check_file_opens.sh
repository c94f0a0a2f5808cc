#!/bin/sh
# Every file a program names is opened through one of two opens, so that no
# name (a FIFO, a device, a directory) makes a run wait or takes the place of
# the file: the shell's shell_open_file above the shell, the platform's
# plat_open_regular_file family below it.  This check refuses any other open
# of a named file (fopen, freopen, fdopen, open(2), the file streams) in the
# program and library sources: every top-level directory but tests/, the
# platform layer itself (which holds its open and the simulated PC), build
# trees and the build-time generators listed below.  The opens themselves are
# allowed, line by line, each with its reason; an allowance that no longer
# matches its line fails the check too, so the list stays the opens alone.
#   check_file_opens.sh <source directory>
cd "$1" || exit 2
[ -f shell/strutil.cpp ] || { echo "no shell/strutil.cpp under $1"; exit 2; }

# Directories left out, each with its reason.
skipped='tests platform decoder_regs/generator'
# tests                  the suite's own fixtures and harness
# platform               the platform's opens and the simulated PC behind them
# decoder_regs/generator runs at build time and writes a source file

# file, the line as it stands (blanks around it trimmed), reason; a tab
# between them.
tab=$(printf '\t')
allowed="shell/strutil.cpp${tab}const int fd = ::open(shell_host_path(name).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);${tab}\
shell_open_file: the one open of the names that operators and programs give
shell/strutil.cpp${tab}FILE* f = ::fdopen(fd, stream_mode.c_str());${tab}shell_open_file hands its checked descriptor to stdio"

opens='(^|[^A-Za-z0-9_.>])(std::)?(fopen(64)?|freopen|fdopen|creat|openat)[[:space:]]*\(|(^|[^A-Za-z0-9_])::open[[:space:]]*\(|(^|[^A-Za-z0-9_])(std::)?(basic_)?[io]?fstream\b'

dirs=""
for d in */; do
  d=${d%/}
  case " $skipped " in *" $d "*) continue ;; esac
  [ -f "$d/CMakeCache.txt" ] && continue  # a build tree
  dirs="$dirs $d"
done
prune=""
for d in $skipped; do prune="$prune -path ./$d -prune -o"; done

# path:line:code of every open, comments left out.
found=$(for d in $dirs; do
          find "./$d" $prune -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0
        done | xargs -0 grep -nHE "$opens" /dev/null | sed 's|^\./||' | sort -t: -k1,1 -k2,2n |
        while IFS= read -r hit; do
          file=${hit%%:*}
          rest=${hit#*:}
          code=$(printf '%s\n' "${rest#*:}" | sed 's|//.*$||')
          printf '%s\n' "$code" | grep -qE "$opens" && printf '%s:%s:%s\n' "$file" "${rest%%:*}" "$code"
        done)

status=0
refused=$(printf '%s\n' "$found" | while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  file=${hit%%:*}
  code=$(printf '%s\n' "${hit#*:*:}" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
  printf '%s\n' "$allowed" | awk -F'\t' -v f="$file" -v c="$code" '$1 == f && $2 == c { ok = 1 } END { exit !ok }' ||
    printf '%s\n' "$hit"
done)
if [ -n "$refused" ]; then
  echo "files opened outside shell_open_file and plat_open_regular_file:"
  printf '%s\n' "$refused"
  status=1
fi
stale=$(printf '%s\n' "$allowed" | while IFS="$tab" read -r file code reason; do
  printf '%s\n' "$found" | awk -v f="$file" -v c="$code" '{
      split($0, p, ":"); rest = substr($0, length(p[1]) + length(p[2]) + 3)
      gsub(/^[ \t]+|[ \t]+$/, "", rest); if (p[1] == f && rest == c) ok = 1 } END { exit !ok }' ||
    printf '%s: %s\n' "$file" "$code"
done)
if [ -n "$stale" ]; then
  echo "allowed opens that are no longer in their file (take them off the list):"
  printf '%s\n' "$stale"
  status=1
fi
[ "$status" -eq 0 ] && echo "file opens ok"
exit "$status"
