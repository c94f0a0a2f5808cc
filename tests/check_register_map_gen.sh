#!/bin/sh
# The decoder register map's generator: run on the committed map it writes
# the committed C++ files byte for byte (also from a map with CRLF lines),
# and it refuses a map that is malformed or whose counts are not the chip's.
#   check_register_map_gen.sh GENERATOR SOURCE_DIR
gen=$1
dir=$2/decoder_regs
map=$dir/register_map.txt
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0

same_output() {
  name=$1 input=$2
  mkdir -p "$work/$name"
  if ! "$gen" "$input" "$work/$name" > "$work/$name.out" 2>&1; then
    echo "FAILED: $name: the generator refused the map"; cat "$work/$name.out"; failed=1; return
  fi
  for f in register_map_rows.h register_map_classes.h; do
    if ! cmp -s "$work/$name/$f" "$dir/$f"; then
      echo "FAILED: $name: $f differs from the committed file (run register_map_gen and commit):"
      diff "$dir/$f" "$work/$name/$f" | head -20
      failed=1
    fi
  done
}

# refused NAME SED_SCRIPT TEXT: the map changed by the script is refused
# with a message holding TEXT, and nothing is written.
refused() {
  name=$1 script=$2 text=$3
  mkdir -p "$work/$name"
  sed -E "$script" "$map" > "$work/$name.txt"
  if "$gen" "$work/$name.txt" "$work/$name" > "$work/$name.out" 2>&1; then
    echo "FAILED: $name: the generator took the map"; failed=1; return
  fi
  if ! grep -qF -- "$text" "$work/$name.out"; then
    echo "FAILED: $name: no \"$text\" in:"; cat "$work/$name.out"; failed=1
  fi
  if [ -n "$(ls "$work/$name")" ]; then
    echo "FAILED: $name: files written"; failed=1
  fi
}

same_output committed "$map"
sed 's/$/\r/' "$map" > "$work/crlf.txt"
same_output crlf "$work/crlf.txt"

refused last_row_missing '/^250 \|/d' \
  '250 registers and 1004 fields, the chip has 251 and 1009'
refused field_added 's/^(2 \| DTO_MIXER_1 .*)$/\1, SPARE[31]/' \
  'block VIPI2C: 187 registers and 754 fields, the chip has 187 and 753'
refused other_block 's/^(93 \| I2C_DATA) \| VIPBK1/\1 | VIPI2C/' \
  'block VIPBK1: 11 registers and 68 fields, the chip has 12 and 69'
refused unknown_block 's/^(83 \| VIP_FIFOSTATUS_BK1) \| VIPBK1_INTERFACE/\1 | VIPBK2/' \
  'block VIPBK2 is not a block of the chip'
refused row_skipped 's/^41 \|/42 |/' 'row "42" where row 41 comes'
refused field_twice 's/RESET_DECIMATOR1\[1\]/RESET_MIXER_1[1]/' 'field RESET_MIXER_1 twice in RESET_AUDIO_DECOD'
refused register_twice 's/^1 \| BYPASS_AUDIO_DECOD/1 | RESET_AUDIO_DECOD/' 'register RESET_AUDIO_DECOD twice'
refused same_place 's/^(1 \| BYPASS_AUDIO_DECOD \| VIPI2C) \| 0x704/\1 | 0x700/' \
  'BYPASS_AUDIO_DECOD: a second register of VIPI2C at this offset'
refused bits_reversed 's/BYPASS_DECIMATOR1\[2:1\]/BYPASS_DECIMATOR1[1:2]/' \
  'field "BYPASS_DECIMATOR1[1:2]" has no bits'
refused bit_32 's/LAST_RESORT\[31:0\]/LAST_RESORT[32:0]/' \
  'field "LAST_RESORT[32:0]" has no bits'
refused offset_too_big 's/^(0 \| RESET_AUDIO_DECOD \| VIPI2C) \| 0x700/\1 | 0x10700/' 'offset "0x10700" is not 0x0 .. 0xFFFF'
refused no_fields 's/^(6 \| ENABLE_REGISTERS \| VIPI2C \| 0x71C) \| .*/\1 | /' \
  'ENABLE_REGISTERS needs 1 to 64 fields'
refused bad_name 's/^6 \| ENABLE_REGISTERS/6 | ENABLE-REGISTERS/' 'register name "ENABLE-REGISTERS" is not a name'
refused short_line 's/^(6 \| ENABLE_REGISTERS) \| VIPI2C/\1/' 'a register line is row | name | block | offset | fields'

[ $failed -eq 0 ] && echo "register map generator ok"
exit $failed
