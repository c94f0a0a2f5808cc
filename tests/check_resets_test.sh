#!/bin/sh
# Cases for check_resets.sh.  Small trees first: a list file and one module,
# and whether the check passes; then the same with the module built into a
# library, so that its mutable objects are checked too.  Then the real tree:
# the list with each of its lines taken out in turn must fail the check.
#   check_resets_test.sh <source directory> <C++ compiler>
[ $# -eq 2 ] || { echo "usage: $0 <source directory> <C++ compiler>"; exit 2; }
checker="$(cd "$(dirname "$0")" && pwd)/check_resets.sh"
source_dir=$(cd "$1" && pwd) || exit 2
cxx=$2
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

expect() {  # NAME WANTED(ok|fail) TREE [LIBRARY SOURCE-DIRECTORY]...
  name=$1
  wanted=$2
  shift 2
  if "$checker" "$@" > "$work/$name.out" 2>&1; then got=ok; else got=fail; fi
  if [ "$got" = "$wanted" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: wanted $wanted, got $got"
    cat "$work/$name.out"
  fi
}

# The output of a case names a text (a left-over object).
expect_named() {  # NAME TEXT
  if grep -qF -- "$2" "$work/$1.out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1: the output does not name $2"
    cat "$work/$1.out"
  fi
}

# case NAME WANTED LIST-BODY MODULE-SOURCE
case_() {
  tree="$work/$1"
  mkdir -p "$tree/tests" "$tree/qrl"
  printf 'void suite_reset_state() {\n%s\n}\n' "$3" > "$tree/tests/suite_reset.cpp"
  printf '%s\n' "$4" > "$tree/qrl/a.cpp"
  expect "$1" "$2" "$tree"
}

module='void a_part_reset_state() { x = 0; }
void qrl_reset_state() {
    a_part_reset_state();
}'
case_ listed_with_its_parts  ok   '    qrl_reset_state();' "$module"
case_ library_left_out       fail '' "$module"
case_ part_left_out          fail '    qrl_reset_state();' 'void a_part_reset_state() { x = 0; }
void qrl_reset_state() {
    y = 0;
}'
case_ call_in_a_comment      fail '    // qrl_reset_state();' "$module"
case_ called_from_elsewhere  fail '    qrl_reset_state();' 'void a_part_reset_state() { x = 0; }
void qrl_reset_state() { y = 0; }
void qrl_start() { a_part_reset_state(); }'
case_ inline_one_line_parts  ok   '    qrl_reset_state();' 'inline void qrl_reset_state() { a_reset_state(); b_reset_state(); }
static void a_reset_state() {}
void b_reset_state() { if (x) { y = 0; } }'

# lib_case NAME WANTED MODULE-SOURCE [SECOND-SOURCE]: the list calls
# qrl_reset_state(); qrl/a.cpp (and qrl/b.cpp) are built into libqrl.a.
lib_case() {
  tree="$work/$1"
  mkdir -p "$tree/tests" "$tree/qrl"
  printf 'void suite_reset_state() {\n    qrl_reset_state();\n}\n' > "$tree/tests/suite_reset.cpp"
  printf '%s\n' "$3" > "$tree/qrl/a.cpp"
  members="a.cpp.o"
  "$cxx" -std=c++20 -c -x c++ "$tree/qrl/a.cpp" -o "$tree/a.cpp.o" || { echo "FAILED: $1: does not compile"; failed=$((failed + 1)); return; }
  if [ -n "$4" ]; then
    printf '%s\n' "$4" > "$tree/qrl/b.cpp"
    "$cxx" -std=c++20 -c -x c++ "$tree/qrl/b.cpp" -o "$tree/b.cpp.o" || { echo "FAILED: $1: does not compile"; failed=$((failed + 1)); return; }
    members="$members b.cpp.o"
  fi
  (cd "$tree" && ar rcs libqrl.a $members) || exit 2
  expect "$1" "$2" "$tree" "$tree/libqrl.a" "$tree/qrl"
}

lib_case every_object_reset ok 'int count = 1;
static int seen;
namespace { char name[8]; }
int& calls() { static int n; return n; }
extern const int LIMIT = 4;
static void clear_name() { name[0] = 0; }
void qrl_reset_state() {
    count = 1;
    seen = 0;
    clear_name();
    calls() = 0;
}'
# The planted fault: one global more, which no reset names.
lib_case a_global_with_no_reset fail 'int count = 1;
int planted = 7;
void qrl_reset_state() { count = 1; }'
expect_named a_global_with_no_reset planted
lib_case a_function_static_with_no_reset fail 'int& calls() { static int n; return n; }
int& misses() { static int n; return n; }
void qrl_reset_state() { calls() = 0; }'
expect_named a_function_static_with_no_reset 'misses()::n'
# A name in a comment, in a string or after a member access is not a reset
# of the object.
lib_case named_only_in_a_comment_or_as_a_member fail 'struct S { int level; } s;
int level = 3;
const char* label = "level";
void qrl_reset_state() {
    s.level = 0;  // level = 3;
    label = "level";
}'
expect_named named_only_in_a_comment_or_as_a_member level
# A file's own static is named only by a reset in that file.
lib_case a_static_named_in_another_file fail 'static int depth = 2;
int depth_now() { return depth; }' 'static int depth = 0;
void qrl_reset_state() { depth = 0; }'
expect_named a_static_named_in_another_file '(libqrl.a: a.cpp.o)'

# The real tree as it stands passes; without any one line of the list it fails.
tree="$work/real"
mkdir -p "$tree"
for d in inc platform qrl shell display videoin decoder_regs debugger primlib primlib3d quibran zelaudio zellb \
         b6xid utilities tests; do
  [ -d "$source_dir/$d" ] && cp -R "$source_dir/$d" "$tree/$d"
done
rm -rf "$tree/tests/fuzz/corpus"
list="$tree/tests/suite_reset.cpp"
cp "$list" "$work/list.cpp"
expect real_tree ok "$tree"
lines=$(grep -c '^ *[A-Za-z0-9_]*_reset_state();' "$work/list.cpp")
[ "$lines" -gt 0 ] || { echo "FAILED: no resets found on the list"; failed=$((failed + 1)); }
n=1
while [ "$n" -le "$lines" ]; do
  awk -v n="$n" '/^ *[A-Za-z0-9_]*_reset_state\(\);/ && ++k == n { next } { print }' "$work/list.cpp" > "$list"
  expect "real_tree_without_line_$n" fail "$tree"
  n=$((n + 1))
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
