#!/bin/sh
# Cases for check_doc_commands.sh: a small document each, run against a
# stand-in quibran that prints its arguments and the machine description it
# was given and ends with the exit code of its first argument.
checker="$(cd "$(dirname "$0")" && pwd)/check_doc_commands.sh"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/quibran" <<'PROG'
#!/bin/sh
echo "args: $*"
[ -n "$SIMPC_MACHINE" ] && cat "$SIMPC_MACHINE"
[ -f QUIBRAN.RDF ] && echo "beside its files"
exit "$1"
PROG
chmod +x "$work/bin/quibran"
touch "$work/bin/QUIBRAN.RDF"
failed=0
passed=0

# case NAME WANTED(ok|fail) DOCUMENT
case_() {
  printf '%s\n' "$3" >"$work/$1.md"
  if "$checker" "$work/bin" "$work/$1.md" >"$work/$1.out" 2>&1; then got=ok; else got=fail; fi
  if [ "$got" = "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1: wanted $2, got $got"
    cat "$work/$1.out"
  fi
}
b='```'

case_ passes ok "$b"'console
$ scripts/quibran 0 -nw
args: 0 -nw
beside its files
'"$b"
case_ exit_code_named ok "$b"'console
$ scripts/quibran 1 x      # every test: exit code 1
'"$b"
case_ exit_code_not_named fail "$b"'console
$ scripts/quibran 1 x
'"$b"
case_ other_exit_code fail "$b"'console
$ scripts/quibran 3 x      # exit code 1
'"$b"
case_ wrong_program fail "$b"'console
$ scripts/quibrn 0
'"$b"
case_ output_missing fail "$b"'console
$ scripts/quibran 0 -nw
args: 0 -nw 4
'"$b"
case_ output_part_of_a_line fail "$b"'console
$ scripts/quibran 0 -nw
args: 0
'"$b"
case_ machine_in_tmp ok "$b"'console
$ printf "clock = virtual\n" > /tmp/m.txt
$ SIMPC_MACHINE=/tmp/m.txt build/bin/quibran 0
clock = virtual
'"$b"
case_ other_blocks_not_run ok "$b"'sh
scripts/quibran 5
'"$b"'
'"$b"'console
$ scripts/quibran 0
'"$b"
case_ no_command fail "$b"'sh
scripts/quibran 0
'"$b"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
