#!/bin/sh
# The layers of the build (cmake/layers.txt) hold: no file includes a header
# of a target its own target may not use, no target links one it may not
# use, every source file belongs to a target of the table, and CMake builds
# each source into the target the table gives it.
#
#   check_layers.sh TABLE ROOT [TARGETS]
#
# TARGETS is the list the build writes (cmake/Layers.cmake): name, source
# directory, sources and link libraries of every target.  Without it only
# the includes and the table itself are checked.
table=$1
root=$2
targets=${3:-}
[ -r "$table" ] || { echo "no layers table: $table"; exit 2; }
[ -z "$targets" ] || [ -r "$targets" ] || { echo "no target list: $targets"; exit 2; }
table="$(cd "$(dirname "$table")" && pwd)/$(basename "$table")"
[ -z "$targets" ] || targets="$(cd "$(dirname "$targets")" && pwd)/$(basename "$targets")"
cd "$root" || exit 2
root=$(pwd)

# Every source of the tree, build directories and the repository aside.
find . -type d \( -name .git -o -exec test -e '{}/CMakeCache.txt' \; \) -prune -o \
     -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print | sed 's|^\./||' | sort |
awk -v table="$table" -v targets="$targets" -v root="$root" '
  function fail(text) { print text; failed = 1 }

  # A path without "." and ".." steps.
  function normal(path,    n, parts, i, out, k, result) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
      out[++k] = parts[i]
    }
    result = ""
    for (i = 1; i <= k; i++) result = result (i > 1 ? "/" : "") out[i]
    return result
  }

  # The name of the target that holds the file: the longest prefix wins.
  function owner(path,    i, best, len) {
    best = ""; len = 0
    for (i = 1; i <= nprefix; i++)
      if (substr(path, 1, length(prefix[i])) == prefix[i] && length(prefix[i]) > len) {
        best = prefix_owner[i]; len = length(prefix[i])
      }
    return best
  }

  # What a target passes on to those that may use it: the names it may use
  # that are not its own (in brackets), and what they pass on.
  function passes_on(name, into,    n, list, i, u) {
    n = split(uses[name], list, " ")
    for (i = 1; i <= n; i++) {
      u = list[i]
      if (u ~ /^\[/) continue
      into[u] = 1
      passes_on(u, into)
    }
  }

  function may_use(user, used,    key) {
    key = user SUBSEP used
    return user == used || (key in allowed)
  }

  BEGIN {
    # The table, line by line from the bottom layer up.
    while ((getline line < table) > 0) {
      sub(/#.*/, "", line)
      if (line ~ /^[ \t]*$/) continue
      if (index(line, ":") == 0) { fail("layers table: no colon on the line of " line); continue }
      left = substr(line, 1, index(line, ":") - 1)
      right = substr(line, index(line, ":") + 1)
      n = split(left, word, /[ \t]+/)
      first = (word[1] == "") ? 2 : 1
      name = word[first]
      if (name in defined) fail("layers table: " name " is named twice")
      m = split(right, used, /[ \t]+/)
      uselist = ""
      for (i = 1; i <= m; i++) {
        if (used[i] == "") continue
        # A path is one header of a target above, which this one may include.
        if (used[i] ~ /\//) { header_allowed[name, used[i]] = 1; continue }
        bare = used[i]
        gsub(/[][]/, "", bare)
        if (!(bare in defined)) fail("layers table: " name " may use " bare ", which is not on a line below it")
        uselist = uselist " " used[i]
      }
      defined[name] = 1
      uses[name] = uselist
      order[++nnames] = name
      for (i = first + 1; i <= n; i++) {
        if (word[i] == "") continue
        prefix[++nprefix] = word[i]
        prefix_owner[nprefix] = name
      }
    }
    close(table)
    if (nnames == 0) fail("layers table: no target in " table)
    # Everything a target may use: its own names and what they pass on.
    for (t = 1; t <= nnames; t++) {
      name = order[t]
      n = split(uses[name], list, " ")
      split("", reach)
      for (i = 1; i <= n; i++) {
        bare = list[i]
        gsub(/[][]/, "", bare)
        reach[bare] = 1
        passes_on(bare, reach)
      }
      for (u in reach) allowed[name, u] = 1
    }
  }

  # The file list: every file belongs to a target; its includes stay in
  # the targets that target may use.
  { files[$0] = 1; listed[++nfiles] = $0 }

  END {
    for (f = 1; f <= nfiles; f++) {
      path = listed[f]
      from = owner(path)
      if (from == "") { fail(path ": belongs to no target of the layers table"); continue }
      if (from == "-") continue
      dir = path
      sub(/[^\/]*$/, "", dir)
      while ((getline line < path) > 0) {
        if (line !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
        header = line
        sub(/^[^"]*"/, "", header)
        sub(/".*/, "", header)
        # As the compiler looks: beside the file first, then from the top;
        # a path that starts with a step up is taken from the file.
        beside = normal(dir header)
        header = (beside in files || header ~ /^\.\.?\//) ? beside : normal(header)
        to = owner(header)
        if (to == "" || to == "-") continue
        if (!may_use(from, to) && !((from, header) in header_allowed)) fail(path ": includes \"" header "\" of " to ", which " from " may not use")
      }
      close(path)
    }

    if (targets != "") {
      while ((getline line < targets) > 0) {
        split(line, field, "\t")
        name = field[1]
        if (!(name in defined)) { fail("target " name ": not in the layers table"); continue }
        n = split(field[3], source, ";")
        for (i = 1; i <= n; i++) {
          s = source[i]
          if (s == "") continue
          if (s !~ /^\//) s = field[2] "/" s
          # Generated sources (the precompiled headers) are no file of the tree.
          if (substr(s, 1, length(root) + 1) != root "/") continue
          s = normal(substr(s, length(root) + 2))
          if (!(s in files)) continue
          if (owner(s) != name) fail("target " name ": builds " s ", which the layers table gives to " owner(s))
        }
        n = split(field[4], link, ";")
        for (i = 1; i <= n; i++) {
          l = link[i]
          if (!(l in defined)) continue
          if (!may_use(name, l)) fail("target " name ": links " l ", which it may not use")
        }
      }
      close(targets)
    }
    if (!failed) print "layers ok"
    exit failed
  }'
