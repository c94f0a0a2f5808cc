#!/bin/sh
# Every piece of process-wide state has its <module>_reset_state(), and the
# test fixture puts all of them back through one call, suite_reset_state().
# A reset that is defined in the code but reached from nowhere on that list
# (directly or through the resets it calls) fails: a test could then see
# what an earlier test left behind.
#
# The check reads the definitions of the resets (`void x_reset_state() {`,
# also inline, also on one line) and the resets each one calls.  A call that
# stands only in a comment does not count.
cd "$1" || exit 2

dirs=""
for d in inc platform qrl shell display videoin decoder_regs debugger primlib primlib3d quibran zelaudio zellb \
         b6xid utilities tests; do
  [ -d "$d" ] && dirs="$dirs $d"
done
files=$(find $dirs -name '*.cpp' -o -name '*.h' | sort)
[ -n "$files" ] || { echo "no sources found"; exit 2; }

# shellcheck disable=SC2086
awk '
  # The resets one piece of a line calls, as edges from the reset being read.
  function note_calls(text, from,    name) {
    while (match(text, /[A-Za-z0-9_]*_reset_state[ ]*\(/)) {
      name = substr(text, RSTART, RLENGTH)
      sub(/[ ]*\($/, "", name)
      edges[from] = edges[from] " " name
      text = substr(text, RSTART + RLENGTH)
    }
  }
  function count(text, ch,    n) { n = gsub(ch, "", text); return n }
  FNR == 1 { depth = 0; current = "" }
  {
    line = $0
    sub(/\/\/.*/, "", line)
    if (current == "" && match(line, /^(inline[ ]+|static[ ]+)*void[ ]+[A-Za-z0-9_]*_reset_state[ ]*\([ ]*\)[ ]*\{/)) {
      head = substr(line, RSTART, RLENGTH)
      sub(/^(inline[ ]+|static[ ]+)*void[ ]+/, "", head)
      sub(/[ ]*\(.*/, "", head)
      current = head
      defined[current] = FILENAME ":" FNR
      line = substr(line, RSTART + RLENGTH - 1)
      depth = 0
    }
    if (current == "") next
    note_calls(line, current)
    depth += count(line, "{") - count(line, "}")
    if (depth <= 0) current = ""
  }
  END {
    root = "suite_reset_state"
    if (!(root in defined)) { print "no definition of " root "()"; exit 2 }
    reached[root] = 1
    queue[1] = root
    n = 1
    for (i = 1; i <= n; ++i) {
      k = split(edges[queue[i]], callees, " ")
      for (j = 1; j <= k; ++j)
        if (!(callees[j] in reached)) { reached[callees[j]] = 1; queue[++n] = callees[j] }
    }
    missing = 0
    for (name in defined)
      if (!(name in reached)) {
        if (missing++ == 0) print "resets not reached from " root "() (" defined[root] "):"
        print "  " name "()  defined at " defined[name]
      }
    if (missing) exit 1
    print "resets ok: " n " reached from " root "()"
  }' $files
