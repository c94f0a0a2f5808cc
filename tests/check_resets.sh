#!/bin/sh
# Every piece of process-wide state has its <module>_reset_state(), and the
# test fixture puts all of them back through one call, suite_reset_state()
# (tests/suite_reset.cpp).  Two checks hold that:
#
# 1. Every reset defined in the code is reached from suite_reset_state(),
#    directly or through the resets it calls.  A reset reached from nowhere
#    on the list fails: a test could then see what an earlier test left.
#
# 2. Every mutable object of the built libraries is named by a reached
#    reset, or stands on the allow-list below with its reason.  The objects
#    are what `nm` lists in the libraries' writable data (.data, .bss and
#    their thread-local forms, not .data.rel.ro): globals, statics of a
#    file or an anonymous namespace, static members and function-local
#    statics, demangled.  What the compiler adds for itself (guard
#    variables, the sanitizers' indicators, the personality reference) is
#    not state of ours.  "Named" means:
#    - the object's own name (the last part of its qualified name) is a word
#      in the body of a reached function: a reset reached from the list, or
#      a helper that such a function calls and that is defined in the same
#      source file (`void immediate_reset_state() { reset(); }` reaches
#      `reset()`'s body).  A word after `.` or `->` is a member of something
#      else and does not count, nor does one in a comment or a string;
#    - an object local to its file (a `static` or an anonymous namespace's,
#      a lower-case class in `nm`) counts only in a source file of that name
#      (the library's member foo.cpp.o is foo.cpp) under the library's
#      source directory: only that file can name it;
#    - a function-local static counts where a reached body names the
#      function that holds it, as in `table().clear()`: a reset reaches it
#      only through its accessor.
#    The rule reads names, not what the reset does with them: it finds the
#    object nobody thought of, which is the fault a test would meet.
#
# Functions are read from the sources as the code is written here: a
# definition starts at the beginning of a line (namespaces do not indent)
# and its body ends at the brace that closes it.  Resets are called by name
# from anywhere; other helpers only within their file.
#
#   check_resets.sh <source directory> [<library> <its source directory>]...
#
# Without libraries only the first check runs (the cases of
# check_resets_test.sh); CTest passes every static library of the build.
[ $# -ge 1 ] && [ $(($# % 2)) -eq 1 ] || { echo "usage: $0 <source directory> [<library> <source directory>]..."; exit 2; }
cd "$1" || exit 2
root=$(pwd)
shift
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# The objects that no reset names, each with the reason.  A line is the
# library member the object is defined in (foo.cpp.o, or * for any), its
# demangled name, a bar and why; * in the member or the name stands for
# any text.
cat > "$work/allow" <<'EOF'
machine.cpp.o sim::(anonymous namespace)::g_machine | the simulated PC's current machine: each test boots its own and sim::shutdown() ends it (SimTest's TearDown)
platform.cpp.o plat_detail::lin_base | the current machine's memory, set as a machine boots and cleared by sim::shutdown()
platform.cpp.o plat_assert_ending | the assertion ending: the program's exit with code 3, or the unit tests' handler, installed by their listener before every test
platform.cpp.o plat_detail::mem_hooks | whether the current machine has memory faults, set as it boots and put back by sim::shutdown()
memfaults.cpp.o sim::(anonymous namespace)::live | the machine whose memory faults trap: set while it runs, cleared as it ends
memfaults.cpp.o sim::(anonymous namespace)::*_handler | the traps' signal actions, taken while a machine with memory faults runs and given back as it ends
keyboard.cpp.o sim::(anonymous namespace)::*tty* | the host terminal's mode, taken when a machine reads the real keyboard and given back at exit
idct_mc.cpp.o sim::idct_mc_inverse(*)::* | the simulated IDCT's cosine table, built on first use and the same every time
idcttest.cpp.o (anonymous namespace)::basis* | the IDCT test's cosine basis, built on first use and the same every time
primlib_3d.cpp.o Primlib_3d::not_built(*)::text | the message of the assertion it raises, written afresh before each use
program.cpp.o b6xid_main(*)::run | b6xid's run record, set afresh as b6xid_main starts
testtable.cpp.o *keys* | the programs' mode-key lists: constant data behind a test row's untyped keys field; nothing writes them
testtable.cpp.o (anonymous namespace)::ref_* | quibran's reference checksums, zeroed by quibran_reset_state() through quibran_reference_arrays
testtable.cpp.o *_reference_arrays | the tables of the reference arrays' addresses, never written; the arrays are zeroed by the programs' resets
agp_chipsets.cpp.o agp_chipset_table | the chipset rows' address, never written
pixel.cpp.o QRL_std_colors | the standard colours: constant data that only a test's scoped override writes, and puts back
EOF

dirs=""
for d in inc platform qrl shell display videoin decoder_regs debugger primlib primlib3d quibran zelaudio zellb \
         b6xid utilities tests; do
  [ -d "$d" ] && dirs="$dirs $d"
done
files=$(find $dirs -name '*.cpp' -o -name '*.h' | sort)
[ -n "$files" ] || { echo "no sources found"; exit 2; }

# The mutable objects of each library: library, its source directory,
# member, binding (l local to its file, g global) and demangled name.
: > "$work/objects"
while [ $# -gt 0 ]; do
  lib=$1
  src=$2
  shift 2
  [ -r "$lib" ] || { echo "library not found: $lib"; exit 2; }
  src=$(cd "$src" && pwd) || { echo "source directory not found: $src"; exit 2; }
  nm -C -f sysv --defined-only "$lib" > "$work/nm" || { echo "nm failed on $lib"; exit 2; }
  # A member compiled from a batch of sources (unity_*.cxx.o) stands for
  # each of its sources: the batch file beside the library names them.
  target=${lib##*/}
  target=${target#lib}
  target=${target%.a}
  : > "$work/batches"
  for batch in "${lib%/*}/CMakeFiles/$target.dir/Unity/"*.cxx; do
    [ -r "$batch" ] || continue
    members=$(sed -n 's/^#include "\(.*\)"$/\1/p' "$batch" | sed 's|.*/||; s/$/.o/' | tr '\n' ' ')
    printf '%s.o\t%s\n' "${batch##*/}" "${members% }" >> "$work/batches"
  done
  awk -F'|' -v lib="$lib" -v src="$src" -v batches="$work/batches" '
    BEGIN {
      while ((getline line < batches) > 0) {
        split(line, b, "\t")
        batch[b[1]] = b[2]
      }
    }
    /^Symbols from / {
      member = $0
      sub(/^Symbols from /, "", member)
      sub(/:$/, "", member)
      if (match(member, /\[.*\]$/)) member = substr(member, RSTART + 1, RLENGTH - 2)
      sub(/.*\//, "", member)
      if (member in batch) member = batch[member]
      next
    }
    NF >= 7 {
      name = $1; class = $3; type = $4; section = $7
      sub(/[ ]+$/, "", name); gsub(/ /, "", class); gsub(/ /, "", type); gsub(/ /, "", section)
      if (type != "OBJECT" && type != "TLS") next
      if (section !~ /^\.(data|bss|tdata|tbss)/ || section ~ /^\.data\.rel\.ro/) next
      if (name ~ /^(guard variable for |__odr_asan|__asan|__ubsan|__gcov|DW\.ref\.|_GLOBAL_|\.)/) next
      bind = class ~ /^[bdst]$/ ? "l" : "g"
      print lib "\t" src "\t" member "\t" bind "\t" name
    }' "$work/nm" >> "$work/objects"
done

# shellcheck disable=SC2086
awk -v root="$root" -v allow_file="$work/allow" -v objects_file="$work/objects" '
  function count(text, ch,    n) { n = gsub(ch, "", text); return n }

  # A line without its comments, strings and character literals.
  function code_of(line) {
    if (in_block) {
      if (!match(line, /\*\//)) return ""
      line = substr(line, RSTART + 2)
      in_block = 0
    }
    gsub(/\047([^\047\\]|\\.)+\047/, "0", line)
    gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
    gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, " ", line)
    sub(/\/\/.*/, "", line)
    if (match(line, /\/\*/)) { line = substr(line, 1, RSTART - 1); in_block = 1 }
    return line
  }

  # The function a definition head defines: the identifier before the
  # parameter list that closes the head.
  function head_name(h,    i, d, c) {
    sub(/[ ]*->[^()]*$/, "", h)
    while (sub(/[ ]*(const|noexcept|override|final)[ ]*$/, "", h)) {}
    sub(/[ ]+$/, "", h)
    if (h !~ /\)$/) return ""
    d = 0
    for (i = length(h); i > 0; --i) {
      c = substr(h, i, 1)
      if (c == ")") ++d
      else if (c == "(" && --d == 0) break
    }
    if (i <= 1) return ""
    h = substr(h, 1, i - 1)
    sub(/[ ]+$/, "", h)
    if (!match(h, /~?[A-Za-z_][A-Za-z0-9_]*$/)) return ""
    return substr(h, RSTART, RLENGTH)
  }

  function start_function(file, name, rest) {
    current = file SUBSEP name
    if (!(current in body)) {
      body[current] = ""
      defs[name] = defs[name] " " file
      line_of[current] = file ":" FNR
    }
    depth = 0
    read_body(rest)
  }

  function read_body(text) {
    body[current] = body[current] " " text
    depth += count(text, "{") - count(text, "}")
    if (depth <= 0) current = ""
  }

  # The words of a body that name something of its own: not a member
  # after "." or "->".
  function note_words(key, text,    w, before) {
    while (match(text, /[A-Za-z_][A-Za-z0-9_]*/)) {
      w = substr(text, RSTART, RLENGTH)
      before = RSTART > 1 ? substr(text, RSTART - 1, 1) : ""
      if (before != "." && !(before == ">" && RSTART > 2 && substr(text, RSTART - 2, 1) == "-"))
        words[key, w] = 1
      text = substr(text, RSTART + RLENGTH)
    }
  }

  function calls_of(text,    out, c) {
    out = ""
    while (match(text, /[A-Za-z_~][A-Za-z0-9_]*[ ]*\(/)) {
      c = substr(text, RSTART, RLENGTH)
      sub(/[ ]*\($/, "", c)
      out = out " " c
      text = substr(text, RSTART + RLENGTH)
    }
    return out
  }

  function reach(key) {
    if (key in reached) return
    reached[key] = 1
    queue[++queued] = key
  }

  function base_of(path) { sub(/.*\//, "", path); return path }

  # A pattern of the allow-list, where * stands for any text, as a regex.
  function glob_to_regex(g,    out, i, c) {
    out = ""
    for (i = 1; i <= length(g); ++i) {
      c = substr(g, i, 1)
      if (c == "*") out = out ".*"
      else if (index("\\.[](){}+?^$|", c) > 0) out = out "\\" c
      else out = out c
    }
    return "^" out "$"
  }

  # A declaration of a const object: const or constexpr before the name,
  # and after the last "*" too when the object is a pointer.
  function note_const(file, line,    rest, w, before) {
    if (line !~ /^[ ]*((static|inline|extern|thread_local)[ ]+)*(const|constexpr)[ ]/) return
    rest = line
    while (match(rest, /[A-Za-z_][A-Za-z0-9_]*[ ]*[=({;[]/)) {
      w = substr(rest, RSTART, RLENGTH)
      sub(/[ ]*[=({;[]$/, "", w)
      before = substr(line, 1, length(line) - length(rest) + RSTART - 1)
      if (before ~ /^[ ]*((static|inline|extern|thread_local)[ ]+)*(const|constexpr)[ ]/ &&
          (before !~ /\*/ || before ~ /\*[ ]*const[ ]+$/))
        constant[file, w] = 1
      return
    }
  }

  # Whether a word is named by a reached body (or declared const, when
  # asked) in a file of the base name under the source directory.
  function in_file_of(base, src, word, table,    k, j, where) {
    k = split(files_seen[base], where, " ")
    for (j = 1; j <= k; ++j)
      if (index(where[j], src "/") == 1 && ((where[j] SUBSEP word) in table)) return 1
    return 0
  }

  # The same for an object of a member compiled from one or more sources
  # (a batch): named in any of them.
  function in_member_of(member, src, word, table,    n, m, b, base) {
    n = split(member, m, " ")
    for (b = 1; b <= n; ++b) {
      base = m[b]
      sub(/\.o$/, "", base)
      if (in_file_of(base, src, word, table)) return 1
    }
    return 0
  }

  # Whether an allow-list line covers the object: its member pattern
  # matches the member, or one source of a batch.
  function allowed(member, full,    j, n, m, b) {
    n = split(member, m, " ")
    for (j = 1; j <= n_allowed; ++j)
      if (full ~ allowed_name[j])
        for (b = 1; b <= n; ++b)
          if (m[b] ~ allowed_member[j]) return 1
    return 0
  }

  # An allow-list line: member (or *), name pattern, bar, reason.
  FILENAME == allow_file {
    if ($0 !~ /^[^ |]+ [^|]+[^ |] \| [^ ]/) { print "allow-list line not understood: " $0; bad_allow = 1; exit 2 }
    entry = substr($0, 1, index($0, " | ") - 1)
    ++n_allowed
    allowed_member[n_allowed] = glob_to_regex(substr(entry, 1, index(entry, " ") - 1))
    allowed_name[n_allowed] = glob_to_regex(substr(entry, index(entry, " ") + 1))
    next
  }
  FILENAME == objects_file {
    n_objects++
    split($0, field, "\t")
    object_lib[n_objects] = field[1]; object_src[n_objects] = field[2]; object_member[n_objects] = field[3]
    object_bind[n_objects] = field[4]; object_name[n_objects] = field[5]
    next
  }
  FNR == 1 {
    depth = 0; current = ""; pending = ""; in_block = 0
    files_seen[base_of(FILENAME)] = files_seen[base_of(FILENAME)] " " FILENAME
  }
  {
    line = code_of($0)
    note_const(FILENAME, line)
    if (current != "") { read_body(line); next }
    if (pending == "" && line ~ /^[A-Za-z_~]/ && line !~ /^(namespace|struct|class|enum|union|using|typedef)([^A-Za-z0-9_]|$)/ &&
        index(line, "(") > 0 && substr(line, 1, index(line, "(") - 1) !~ /=/) {
      pending = line
      pending_lines = 0
    } else if (pending != "") {
      pending = pending " " line
    }
    if (pending == "") next
    brace = index(pending, "{")
    semi = index(pending, ";")
    if (semi > 0 && (brace == 0 || semi < brace)) { pending = ""; next }
    if (brace > 0) {
      name = head_name(substr(pending, 1, brace - 1))
      if (name != "") start_function(FILENAME, name, substr(pending, brace))
      pending = ""
    } else if (++pending_lines > 8) {
      pending = ""
    }
  }
  END {
    if (bad_allow) exit 2
    root_reset = "suite_reset_state"
    if (!(root_reset in defs)) { print "no definition of " root_reset "()"; exit 2 }
    k = split(defs[root_reset], where, " ")
    root_key = where[1] SUBSEP root_reset
    for (j = 1; j <= k; ++j) reach(where[j] SUBSEP root_reset)
    for (i = 1; i <= queued; ++i) {
      split(queue[i], part, SUBSEP)
      file = part[1]
      note_words(file, body[queue[i]])
      m = split(calls_of(body[queue[i]]), callees, " ")
      for (j = 1; j <= m; ++j) {
        c = callees[j]
        if (c ~ /_reset_state$/) {
          k = split(defs[c], where, " ")
          for (w = 1; w <= k; ++w) reach(where[w] SUBSEP c)
        } else if ((file SUBSEP c) in body) {
          reach(file SUBSEP c)
        }
      }
    }
    resets = 0
    missing = 0
    for (key in body) {
      split(key, part, SUBSEP)
      if (part[2] !~ /_reset_state$/) continue
      if (key in reached) { ++resets; continue }
      if (missing++ == 0) print "resets not reached from " root_reset "() (" line_of[root_key] "):"
      print "  " part[2] "()  defined at " line_of[key]
    }
    if (missing) exit 1
    print "resets ok: " resets " reached from " root_reset "()"
    if (n_objects == 0) exit 0

    # The words of the reached bodies, wherever they stand.
    for (key in words) {
      split(key, part, SUBSEP)
      anywhere[part[2]] = 1
    }
    named = 0
    constants = 0
    unnamed = 0
    listed = 0
    for (i = 1; i <= n_objects; ++i) {
      id = object_lib[i] SUBSEP (object_bind[i] == "l" ? object_member[i] : "") SUBSEP object_name[i]
      if (id in seen) continue
      seen[id] = 1
      full = object_name[i]
      plain = full
      gsub(/\(anonymous namespace\)/, "{anon}", plain)
      # Its own name, and for a function-local static the function that
      # holds it.
      word = plain
      holder = ""
      if (index(plain, "(") > 0) {
        holder = substr(plain, 1, index(plain, "(") - 1)
        sub(/<.*$/, "", holder)
        sub(/.*::/, "", holder)
      }
      sub(/<[^:]*$/, "", word)
      sub(/.*::/, "", word)
      member = object_member[i]
      src = object_src[i]
      if (index(src, root "/") == 1) src = substr(src, length(root) + 2)
      if (in_member_of(member, src, word, constant)) { ++constants; continue }
      if (holder != "") found = in_member_of(member, src, holder, words)
      else if (object_bind[i] == "g") found = word in anywhere
      else found = in_member_of(member, src, word, words)
      if (found) { ++named; continue }
      if (allowed(member, full)) { ++listed; continue }
      if (unnamed++ == 0) print "mutable objects that no reset reached from " root_reset "() names:"
      lib = object_lib[i]
      sub(/.*\//, "", lib)
      print "  " full "  (" lib ": " object_member[i] ")"
    }
    if (unnamed) {
      print "give each a reset on the list, or a line with its reason on the allow-list of tests/check_resets.sh"
      exit 1
    }
    print "objects ok: " named + constants + listed " mutable objects, " named " named by a reset, " constants \
          " declared const, " listed " on the allow-list"
  }' "$work/allow" "$work/objects" $files
