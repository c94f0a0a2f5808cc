#!/bin/sh
# The example commands of the documents run as they stand against the built
# programs.  A fenced block opened with ```console holds them: each line
# starting with "$ " is one command, run by sh with no input, from a scratch
# directory that stands for the source tree; `scripts/quibran` there runs
# the built quibran in build/bin, as the script does once its build is done,
# and build/bin holds links to the built programs and the files beside
# them.  "/tmp/" in a command stands for a scratch directory of its own,
# and HOME is a scratch directory.  A command must end with exit code 0, or
# with N when its line ends in a comment saying "exit code N".  Every other
# line of the block is a line that the commands before it print (standard
# output and error, trailing blanks aside).
#   check_doc_commands.sh <program directory> <markdown file>...
[ $# -ge 2 ] || { echo "usage: $0 <program directory> <markdown file>..." >&2; exit 2; }
bin=$(cd "$1" && pwd) || exit 2
shift
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/build/bin" "$tree/scripts" "$work/tmp" "$work/home"
for f in "$bin"/*; do ln -s "$f" "$tree/build/bin/"; done
cat >"$tree/scripts/quibran" <<'EOF'
#!/bin/sh
cd "$(dirname "$0")/../build/bin" && exec ./quibran "$@"
EOF
chmod +x "$tree/scripts/quibran"

failed=0
ran=0
for doc in "$@"; do
  # One record a line: "cmd<TAB>line number<TAB>command" or "out<TAB>line number<TAB>text".
  awk '/^```console[ \t]*$/ { inblock = 1; next }
       /^```/ { inblock = 0; next }
       inblock && /^\$ / { print "cmd\t" NR "\t" substr($0, 3); next }
       inblock && NF { sub(/[ \t]+$/, ""); print "out\t" NR "\t" $0 }' "$doc" >"$work/records" || exit 2
  while IFS="$(printf '\t')" read -r kind line text; do
    where="$doc:$line"
    if [ "$kind" = out ]; then
      if ! grep -qxF -- "$text" "$work/output"; then
        echo "FAILED: $where: no line \"$text\" in the output of: $command"
        cat "$work/output"
        failed=$((failed + 1))
      fi
      continue
    fi
    command=$text
    wanted=$(printf '%s\n' "$command" | sed -n 's/.*#.*exit code \([0-9][0-9]*\).*/\1/p')
    [ -n "$wanted" ] || wanted=0
    run=$(printf '%s\n' "$command" | sed "s#/tmp/#$work/tmp/#g")
    (cd "$tree" && unset SIMPC_MACHINE && HOME=$work/home timeout 300 sh -c "$run" </dev/null) >"$work/raw" 2>&1
    got=$?
    sed 's/[ \t\r]*$//' "$work/raw" >"$work/output"
    ran=$((ran + 1))
    if [ "$got" -ne "$wanted" ]; then
      echo "FAILED: $where: exit code $got, the document says $wanted: $command"
      tail -n 40 "$work/output"
      failed=$((failed + 1))
    fi
  done <"$work/records"
done
echo "$ran commands run, $failed failures"
[ "$ran" -gt 0 ] && [ "$failed" -eq 0 ]
