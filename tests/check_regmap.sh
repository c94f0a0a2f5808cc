#!/bin/sh
# Every register offset, register index and port that the library, the shell,
# the display code and the programs use is named once: the adapter's in the
# register rows (qrl/register_rows.inc), the decoder's named ones in
# decoder_regs/register_names.h, the PC's in qrl/regmap.h.  These fail:
#   - two names for one offset in a block of the rows, or one name twice;
#   - a name of the map declared again (also with a PLL_ prefix);
#   - a constant with a register's look (..._CNTL, ..._INDEX, ..._DATA, ...)
#     given a number.
# The simulated PC keeps its own map (platform/, tests/platform/).
cd "$1" || exit 2
map=qrl/regmap.h
rows=qrl/register_rows.inc
decoder=decoder_regs/register_names.h
[ -f "$map" ] || { echo "no register map at $map"; exit 2; }
[ -f "$rows" ] || { echo "no register rows at $rows"; exit 2; }

# block name offset, one line a register offset of the rows.
offsets=$(sed -nE 's/^ *QRL_(REG|PLL|MC|VIP_TV)\(([^)]*)\).*/\1,\2/p' "$rows" | tr -d ' ' | awk -F, '
  $1 == "REG"    { if ($4 != "0xFFFF") print "aperture", $3, $4; if ($5 != "0xFFFF") print "io-window", $3, $5; next }
  $1 == "PLL"    { print "pll", $2, $3; next }
  $1 == "MC"     { print "mc", $2, $3; next }
  $1 == "VIP_TV" { print "vip_tv", $2, $3 }')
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
[ $status -eq 0 ] && echo "register map ok"
exit $status
