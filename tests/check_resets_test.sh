#!/bin/sh
# Cases for check_resets.sh.  Small trees first: a list file and one module,
# and whether the check passes.  Then the real tree: the list with each of
# its lines taken out in turn must fail the check.
#   check_resets_test.sh <source directory>
checker="$(cd "$(dirname "$0")" && pwd)/check_resets.sh"
source_dir=$(cd "$1" && pwd) || exit 2
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

expect() {  # NAME WANTED(ok|fail) TREE
  if "$checker" "$3" > "$work/$1.out" 2>&1; then got=ok; else got=fail; fi
  if [ "$got" = "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1: wanted $2, got $got"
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
