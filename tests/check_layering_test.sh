#!/bin/sh
# Cases for check_layering.sh: small trees of one file each, and whether
# the check passes.
checker="$(cd "$(dirname "$0")" && pwd)/check_layering.sh"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

# case NAME WANTED(ok|fail) FILE LINE
case_() {
  tree="$work/$1"
  mkdir -p "$tree/$(dirname "$3")"
  printf '%s\n' "$4" > "$tree/$3"
  if "$checker" "$tree" > "$work/$1.out" 2>&1; then got=ok; else got=fail; fi
  if [ "$got" = "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1: wanted $2, got $got"
    cat "$work/$1.out"
  fi
}

case_ library_includes_its_own   ok   qrl/a.cpp     '#include "qrl/cfg.h"'
case_ library_includes_display   fail qrl/a.cpp     '#include "display/dualcrtc.h"'
case_ library_header_up_a_level  fail qrl/a.h       '#include "../display/hwcursor.h"'
case_ display_includes_library   ok   display/a.cpp '#include "qrl/cfg.h"'
case_ shell_includes_display     ok   shell/a.cpp   '#include "display/tvout.h"'
case_ shell_includes_simulated   fail shell/a.cpp   '#include "sim/regmap.h"'
case_ tests_include_simulated    ok   tests/a.cpp   '#include "sim/regmap.h"'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
