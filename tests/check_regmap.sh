#!/bin/sh
# Every register offset, register index and port that the library, the shell,
# the display code and the programs use is named once: the adapter's in the
# register rows (qrl/register_rows.inc), the decoder's named ones in
# decoder_regs/register_names.h, the PC's in qrl/regmap.h.  These fail:
#   - two names for one offset in a block of the rows, or one name twice;
#   - a name of the map declared again (also with a PLL_ prefix);
#   - a constant with a register's look (..._CNTL, ..._INDEX, ..._DATA, ...)
#     given a number;
#   - in primlib/, primlib3d/, display/, videoin/, debugger/, zellb/, zelaudio/ and
#     decoder_regs/, a register-access call
#     given as a number an offset that a row of its block names (QRL_regw32
#     (0x50, ...)), and a field setter given a literal shift or width
#     (reg_field_insert, the 3D shadows' field lists, Field3d{...},
#     RegField{...}): fields are named in the rows.  Only the offset argument
#     of the calls is read, not every number that equals an offset.
# The simulated PC keeps its own map (platform/, tests/platform/).
cd "$1" || exit 2
map=qrl/regmap.h
rows=qrl/register_rows.inc
decoder=decoder_regs/register_names.h
decoder_map=decoder_regs/register_map.txt
[ -f "$map" ] || { echo "no register map at $map"; exit 2; }
[ -f "$rows" ] || { echo "no register rows at $rows"; exit 2; }

# block name offset, one line a register offset of the rows.
offsets=$(sed -nE 's/^ *QRL_(REG|PLL|MC|VIP_TV|K1)\(([^)]*)\).*/\1,\2/p' "$rows" | tr -d ' ' | awk -F, '
  $1 == "REG"    { if ($4 != "0xFFFF") print "aperture", $3, $4; if ($5 != "0xFFFF") print "io-window", $3, $5; next }
  $1 == "PLL"    { print "pll", $2, $3; next }
  $1 == "MC"     { print "mc", $2, $3; next }
  $1 == "VIP_TV" { print "vip_tv", $2, $3; next }
  $1 == "K1"     { print "k1", $2, $3 }')
[ -n "$offsets" ] || { echo "no rows found in $rows"; exit 2; }
shared=$(echo "$offsets" | awk '{ v = toupper($3); sub(/^0X0*/, "", v); key = $1 " " v
  if (key in seen) print $1 ": " seen[key] " and " $2 " at " $3; else seen[key] = $2 }')
twice=$(echo "$offsets" | awk '$1 != "io-window" { key = $1 " " $2; if (key in seen) print $1 ": " $2 " twice"; seen[key] = 1 }')

names=$( { echo "$offsets" | awk '{ print $2 }'
           sed -nE 's/^ *constexpr +u(8|16|32) +([A-Z][A-Z0-9_]*) *=.*/\2/p' "$map"
           [ -f "$decoder" ] && sed -nE 's/^ *QRL_DECODER_REG\(([A-Z][A-Z0-9_]*)\).*/\1/p' "$decoder"
         } | sort -u | paste -sd'|' -)

dirs=""
for d in inc qrl shell display videoin decoder_regs debugger primlib primlib3d quibran zelaudio zellb b6xid \
         utilities tests; do
  [ -d "$d" ] && dirs="$dirs $d"
done

files=$(grep -rlE --include='*.cpp' --include='*.h' '.' $dirs |
        grep -v -e "^$map\$" -e "^$decoder\$" -e '^tests/platform/')

again=$(echo "$files" | xargs grep -nE \
  "((constexpr|const)[^;(]*\b(PLL_)?($names) *(=[^=]|\{)|#define +(PLL_)?($names)\b)" 2>/dev/null)
parts='CNTL[0-9]*|INDEX|DATA|LOCATION|SCRATCH|STATUS|PORT|SEL|DIV|ADDR|MEMSIZE|APER_SIZE'
looks=$(echo "$files" | xargs grep -nE \
  "constexpr +(u8|u16|u32|unsigned|uint(8|16|32)_t) +([A-Z0-9]+_)*($parts)(_[A-Z0-9]+)* *= *(0x[0-9A-Fa-f]+|[0-9]+)" \
  2>/dev/null)

# The awk program that reads the calls: the offsets file (block number, a
# line each) from -v offsets, then the source files; one line per literal
# it refuses.
literal_calls() {
  cat <<'AWK'
# Reads the offsets file (block value) named by -v offsets=FILE, then every
# source file given; prints file:line: what for each literal it refuses.
function norm(n,    v, i, c, d) {
    n = toupper(n)
    sub(/[UL]+$/, "", n)
    if (n ~ /^0X/) {
        v = 0
        for (i = 3; i <= length(n); ++i) {
            c = substr(n, i, 1)
            d = index("0123456789ABCDEF", c) - 1
            v = v * 16 + d
        }
        return v
    }
    return n + 0
}
# The literal a text starts with ("" when it starts with none): a number
# alone, or a number that an operator continues.
function literal(t,    rest) {
    sub(/^[ \t\n]+/, "", t)
    if (!match(t, /^(0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*/)) return ""
    rest = substr(t, RLENGTH + 1)
    sub(/^[ \t\n]+/, "", rest)
    if (rest == "" || rest ~ /^[-+*\/|&^<>]/) return substr(t, 1, RLENGTH)
    return ""
}
# Splits the group that opens at text position p (at "(" or "{") into its
# top-level elements, in args[0..]; returns their count, and sets END_AT to
# the position of the closing bracket.
function group(text, p,    depth, i, c, n, start) {
    depth = 0; n = 0; start = p + 1
    for (i = p; i <= length(text); ++i) {
        c = substr(text, i, 1)
        if (c == "(" || c == "{" || c == "[") ++depth
        else if (c == ")" || c == "}" || c == "]") {
            if (--depth == 0) { args[n++] = substr(text, start, i - start); END_AT = i; return n }
        } else if (c == "," && depth == 1) { args[n++] = substr(text, start, i - start); start = i + 1 }
    }
    END_AT = length(text)
    return 0
}
function line_of(text, p,    s) { s = substr(text, 1, p); return gsub(/\n/, "", s) + 1 }
function report(file, text, p, what) { print file ":" line_of(text, p) ": " what; found = 1 }
# Each call of a register-access routine of the block, its argument k.
function offsets_at(file, text, name_re, k, block,    from, p, n, lit, call) {
    from = 1
    while (match(substr(text, from), name_re "[ \t\n]*\\(")) {
        p = from + RSTART - 1
        from = p + RLENGTH
        if (p > 1 && substr(text, p - 1, 1) ~ /[A-Za-z0-9_.>]/) continue
        call = substr(text, p, RLENGTH)
        sub(/[ \t\n]*\($/, "", call)
        n = group(text, from - 1)
        if (n <= k) continue
        lit = literal(args[k])
        if (lit != "" && ((block SUBSEP norm(lit)) in named))
            report(file, text, p, "the " block " offset " lit " given to " call " as a number; take its name")
    }
}
# A field setter given a literal shift or width: reg_field_insert's third
# and fourth arguments.
function insert_at(file, text,    from, p, n) {
    from = 1
    while (match(substr(text, from), /reg_field_insert[ \t\n]*\(/)) {
        p = from + RSTART - 1
        from = p + RLENGTH
        if (p > 1 && substr(text, p - 1, 1) ~ /[A-Za-z0-9_]/) continue
        n = group(text, from - 1)
        if (n >= 4 && (literal(args[2]) != "" || literal(args[3]) != ""))
            report(file, text, p, "a literal shift or width given to reg_field_insert; take a named field")
    }
}
# The field lists of the 3D shadow setters: an element {shift, width, value}
# that starts with a literal shift or width.
function lists_at(file, text, name_re,    from, p, n, i, j, m, list) {
    from = 1
    while (match(substr(text, from), name_re "[ \t\n]*\\(")) {
        p = from + RSTART - 1
        from = p + RLENGTH
        if (p > 1 && substr(text, p - 1, 1) ~ /[A-Za-z0-9_.>]/) continue
        n = group(text, from - 1)
        for (i = 0; i < n; ++i) list[i] = args[i]
        for (i = 0; i < n; ++i) {
            if (list[i] !~ /^[ \t\n]*\{/) continue
            if (elements_literal(list[i])) {
                report(file, text, p, "a literal shift or width in a field list; take a named field")
                break
            }
        }
    }
}
# Whether a braced list holds an element {shift, width, value} whose shift
# or width is a literal, or an element {field, value} whose field is one.
function elements_literal(t,    q, m, i, n, inner) {
    sub(/^[ \t\n]+/, "", t)
    m = group(t, 1)
    for (i = 0; i < m; ++i) inner[i] = args[i]
    for (i = 0; i < m; ++i) {
        q = inner[i]
        sub(/^[ \t\n]+/, "", q)
        if (substr(q, 1, 1) != "{") continue
        n = group(q, 1)
        if (n >= 3 && (literal(args[0]) != "" || literal(args[1]) != "")) return 1
        if (n == 2 && literal(args[0]) != "") return 1
    }
    return 0
}
# A field built in place: TYPE NAME{...} or TYPE{...}, and the declarators
# after it; first and second literal parts are refused for Field3d
# {shift, width, value}, second and third for RegField {reg, shift, width}.
function built_at(file, text, type, a, b,    from, p, q, n, rest) {
    from = 1
    while (match(substr(text, from), type "[ \t\n]*[A-Za-z_0-9]*[ \t\n]*[{(]")) {
        p = from + RSTART - 1
        from = p + RLENGTH
        if (p > 1 && substr(text, p - 1, 1) ~ /[A-Za-z0-9_]/) continue
        q = from - 1
        for (;;) {
            n = group(text, q)
            if (n > b && (literal(args[a]) != "" || literal(args[b]) != "")) {
                report(file, text, p, "a " type " built with a literal shift or width; take a named field")
                break
            }
            rest = substr(text, END_AT + 1)
            if (!match(rest, /^[ \t\n]*,[ \t\n]*[A-Za-z_][A-Za-z_0-9]*[ \t\n]*[{(]/)) break
            q = END_AT + RLENGTH
        }
    }
}
BEGIN {
    while ((getline l < offsets) > 0) {
        split(l, w, " ")
        named[w[1] SUBSEP norm(w[2])] = 1
    }
}
FNR == 1 && NR > 1 { scan(previous, text) }
FNR == 1 { text = ""; previous = FILENAME }
{
    l = $0
    gsub(/"([^"\\]|\\.)*"/, "\"\"", l)
    gsub(/'([^'\\]|\\.)*'/, "' '", l)
    sub(/\/\/.*/, "", l)
    text = text l "\n"
}
END { if (NR > 0) scan(previous, text); exit found }
function scan(file, t,    a, b) {
    # Block comments go, their lines kept.
    while ((a = index(t, "/*")) > 0) {
        b = index(substr(t, a + 2), "*/")
        if (b == 0) { t = substr(t, 1, a - 1); break }
        c = substr(t, a, b + 3)
        gsub(/[^\n]/, " ", c)
        t = substr(t, 1, a - 1) c substr(t, a + b + 3)
    }
    offsets_at(file, t, "(QRL_reg|mmreg_reg|ioind_reg)[rw](8|16|32)", 0, "aperture")
    offsets_at(file, t, "reg_access\\.reg[rw](8|16|32)", 0, "aperture")
    offsets_at(file, t, "(pm4_regw32|QRL_ext_reg[rw]32|QRL_wait_reg_bits|wait_reg_bits|QRL_wait_status_level)", 0, "aperture")
    offsets_at(file, t, "QRL_io[rw](8|16|32)", 0, "io-window")
    offsets_at(file, t, "QRL_pll[rw](8|16|32)", 0, "pll")
    offsets_at(file, t, "QRL_mc[rw](8|16|32)", 0, "mc")
    offsets_at(file, t, "(qrl_vip_access\\.(read|write)(8|32)|wait_reg_bits_vip)", 0, "vip_tv")
    offsets_at(file, t, "(k1_(read|write)_reg(8|16)?|k1_write_field)", 0, "k1")
    offsets_at(file, t, "(decoder_(read|write)_reg|decoder_reg|decoder_bus_(read|write)(8|32)?|i2c_decoder_(read|write)(_block)?|vip_auto_(read|write)(8|32))", 0, "decoder")
    offsets_at(file, t, "vip_(read|write)", 1, "decoder")
    insert_at(file, t)
    lists_at(file, t, "(set_fields|set_fields_shadow_only|set_shadow_fields|reg3d_insert|reg3d_set)")
    built_at(file, t, "Field3d", 0, 1)
    built_at(file, t, "RegField", 1, 2)
}
AWK
}

# The offsets the rows name, block by block, for the calls: the decoder's
# registers are reached at their byte offsets (its map's, and the
# first-generation chip's index x 4).
numbers=$(mktemp) || exit 2
trap 'rm -f "$numbers"' EXIT
{ echo "$offsets" | awk '{ print $1, $3 }'
  echo "$offsets" | awk '$1 == "k1" { printf "decoder %d\n", 4 * $3 }'
  [ -f "$decoder_map" ] && awk -F'|' '$0 !~ /^ *#/ && NF >= 5 { gsub(/ /, "", $4); print "decoder", $4 }' "$decoder_map"
} > "$numbers"
# The folders whose calls are read: the 2D and 3D libraries, the display code, the
# video input, the debugger, the programs' own code and the decoder's map.
code_dirs=""
for d in primlib primlib3d display videoin debugger zellb zelaudio decoder_regs; do
  [ -d "$d" ] && code_dirs="$code_dirs $d"
done
code_files=$([ -n "$code_dirs" ] && grep -rlE --include='*.cpp' --include='*.h' --include='*.inc' \
  '(QRL_|reg_|k1_|vip_|decoder_|pm4_regw32|wait_reg_bits|reg_field_insert|set_fields|set_shadow_fields|reg3d_|Field3d|RegField)' \
  $code_dirs | grep -v -e "^$map\$" -e "^$rows\$" -e '^decoder_regs/register_map.h$')
literals=$(echo "$code_files" | xargs awk -v offsets="$numbers" "$(literal_calls)" 2>&1)

status=0
if [ -n "$shared$twice" ]; then
  echo "one register, one name, one row (in $rows):"
  [ -n "$shared" ] && echo "$shared"
  [ -n "$twice" ] && echo "$twice"
  status=1
fi
if [ -n "$again" ]; then
  echo "names of the register map declared again (take them from $map):"
  echo "$again"
  status=1
fi
if [ -n "$looks" ]; then
  echo "register offsets declared outside $map:"
  echo "$looks"
  status=1
fi
if [ -n "$literals" ]; then
  echo "offsets and fields given as numbers (take their names from $rows, $decoder or $map):"
  echo "$literals"
  status=1
fi
[ $status -eq 0 ] && echo "register map ok"
exit $status
