#!/bin/sh
# Every register offset, register index and port that the library, the shell,
# the display code and the programs use is named once, in qrl/regmap.h.  Two
# kinds of declaration outside it fail:
#   - a name of the map declared again (also with a PLL_ prefix);
#   - a constant with a register's look (..._CNTL, ..._INDEX, ..._DATA, ...)
#     given a number.
# The simulated PC keeps its own map (platform/, tests/platform/).
cd "$1" || exit 2
map=qrl/regmap.h
[ -f "$map" ] || { echo "no register map at $map"; exit 2; }

names=$(sed -nE 's/^ *constexpr +u(8|16|32) +([A-Z][A-Z0-9_]*) *=.*/\2/p' "$map" | paste -sd'|' -)
[ -n "$names" ] || { echo "no names found in $map"; exit 2; }

dirs=""
for d in inc qrl shell display videoin decoder_regs debugger primlib primlib3d quibran zelaudio zellb b6xid \
         utilities tests; do
  [ -d "$d" ] && dirs="$dirs $d"
done

files=$(grep -rlE --include='*.cpp' --include='*.h' '.' $dirs | grep -v -e "^$map\$" -e '^tests/platform/')

again=$(echo "$files" | xargs grep -nE \
  "((constexpr|const)[^;(]*\b(PLL_)?($names) *(=[^=]|\{)|#define +(PLL_)?($names)\b)" 2>/dev/null)
parts='CNTL[0-9]*|INDEX|DATA|LOCATION|SCRATCH|STATUS|PORT|SEL|DIV|ADDR|MEMSIZE|APER_SIZE'
looks=$(echo "$files" | xargs grep -nE \
  "constexpr +(u8|u16|u32|unsigned|uint(8|16|32)_t) +([A-Z0-9]+_)*($parts)(_[A-Z0-9]+)* *= *(0x[0-9A-Fa-f]+|[0-9]+)" \
  2>/dev/null)

status=0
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
