#!/bin/sh
# Cases for check_layers.sh against the project's own table: small trees of
# one planted file (or one planted target line), and whether the check
# passes.  A last group of cases plants a broken table.
#
#   check_layers_test.sh SOURCE_DIR
here="$(cd "$(dirname "$0")" && pwd)"
checker="$here/check_layers.sh"
table="$1/cmake/layers.txt"
[ -r "$table" ] || { echo "no layers table: $table"; exit 2; }
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

# The outcome of one check run: ok or fail, as wanted; its output is shown
# when it is not.
expect() {
  if [ "$got" = "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1: wanted $2, got $got"
    cat "$work/$1.out"
  fi
}

# include NAME WANTED(ok|fail) FILE LINE: a tree of one file with one line.
include() {
  tree="$work/$1"
  mkdir -p "$tree/$(dirname "$3")"
  printf '%s\n' "$4" > "$tree/$3"
  if "$checker" "$table" "$tree" > "$work/$1.out" 2>&1; then got=ok; else got=fail; fi
  expect "$1" "$2"
}

include library_includes_its_own      ok   qrl/a.cpp           '#include "qrl/cfg.h"'
include library_includes_display      fail qrl/a.cpp           '#include "display/dualcrtc.h"'
include library_header_up_a_level     fail qrl/a.h             '#include "../display/hwcursor.h"'
include library_includes_shell        fail qrl/a.cpp           '#include "shell/shell.h"'
include display_includes_library      ok   display/a.cpp       '#include "qrl/cfg.h"'
include shell_includes_display        ok   shell/a.cpp         '#include "display/tvout.h"'
include shell_includes_simulated      fail shell/a.cpp         '#include "platform/sim/adapter/regmap.h"'
include platform_includes_simulated   ok   platform/a.cpp      '#include "platform/sim/adapter/regmap.h"'
include tests_include_simulated       ok   tests/a.cpp         '#include "platform/sim/adapter/regmap.h"'
include core_includes_3d_library      fail primlib/primlib.cpp '#include "primlib3d/shadow_write.h"'
include core_includes_3d_header       fail primlib/pm4/a.cpp   '#include "inc/primlib_3d.h"'
include upper_primlib_includes_3d     ok   primlib/plb_3d.cpp  '#include "primlib3d/shadow_write.h"'
include library_3d_includes_core      ok   primlib3d/a.cpp     '#include "primlib/primlib.h"'
include library_3d_includes_facade    fail primlib3d/a.cpp     '#include "primlib/plb_3d.h"'
include console_includes_videoin      fail debugger/console.cpp '#include "videoin/decoder.h"'
include debugger_includes_videoin     ok   debugger/dbw.cpp    '#include "videoin/decoder.h"'
include text_helpers_include_shell    fail shell/strutil.cpp   '#include "shell/runner.h"'
include file_of_no_target             fail newlib/a.cpp        '#include "qrl/cfg.h"'

# link NAME WANTED TARGET SOURCE LINKS: the tree of one source and a target
# list of one line, as the build writes it.
link() {
  tree="$work/$1"
  mkdir -p "$tree/$(dirname "$4")"
  : > "$tree/$4"
  printf '%s\t%s\t%s\t%s\n' "$3" "$tree" "$4" "$5" > "$work/$1.targets"
  if "$checker" "$table" "$tree" "$work/$1.targets" > "$work/$1.out" 2>&1; then got=ok; else got=fail; fi
  expect "$1" "$2"
}

link library_links_below          ok   display   display/a.cpp   'qrl;platform'
link library_links_above          fail qrl       qrl/a.cpp       'shell'
link core_links_3d_library        fail primcore  primlib/primlib.cpp 'primlib3d;qrl'
link link_through_a_private_one   fail qrl       qrl/a.cpp       'simpc'
link outside_libraries_pass       ok   platform  platform/a.cpp  'simpc;PNG::PNG'
link target_not_in_the_table      fail newlib    newlib/a.cpp    'qrl'
link source_of_another_target     fail display   qrl/a.cpp       'qrl'

# table NAME WANTED LINES: the project's table with lines added.
table_case() {
  tree="$work/$1"
  mkdir -p "$tree"
  { cat "$table"; printf '%s\n' "$3"; } > "$work/$1.txt"
  if "$checker" "$work/$1.txt" "$tree" > "$work/$1.out" 2>&1; then got=ok; else got=fail; fi
  expect "$1" "$2"
}

table_case new_top_layer        ok   'newprog   newprog/   : quibranlib'
table_case name_given_twice     fail 'qrl       newlib/    : platform'
table_case cycle_of_two         fail 'newlib    newlib/    : newtop
newtop    newtop/    : newlib'
table_case line_without_colon   fail 'newlib    newlib/'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
