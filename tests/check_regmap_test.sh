#!/bin/sh
# Cases for check_regmap.sh: each builds a small tree with a map and one
# source file and checks that the checker passes or fails on it.
checker="$(cd "$(dirname "$0")" && pwd)/check_regmap.sh"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

# case NAME EXPECTED(ok|fail) FILE LINE (added to the file; the rows and the
# map are there in every tree)
case_() {
  name=$1 want=$2 file=$3 line=$4
  tree="$work/$name"
  mkdir -p "$tree/qrl" "$tree/$(dirname "$file")"
  printf '%s\n' 'QRL_REG(qrl_reg, CRTC_STATUS, 0x005C, 0x005C, RW, NAMED)' \
                'QRL_REG(qrl_io, GENENB, 0xFFFF, 0x03C3, RO, NAMED)' \
                'QRL_PLL(MCLK_CNTL, 0x12, NAMED)' \
                'QRL_K1(K1_REG_100, 0x100)' > "$tree/qrl/register_rows.inc"
  printf '%s\n' 'namespace qrl_port {' 'constexpr u16 SEQ_INDEX = 0x3C4;' '}' > "$tree/qrl/regmap.h"
  printf '%s\n' "$line" >> "$tree/$file"
  if "$checker" "$tree" > "$work/$name.out" 2>&1; then got=ok; else got=fail; fi
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: wanted $want, got $got"
    cat "$work/$name.out"
  fi
}

case_ use_from_map         ok   shell/a.cpp      'u32 s = QRL_regr32(qrl_reg::CRTC_STATUS);'
case_ compare_with_map     ok   shell/a.cpp      'const bool v = qrl_reg::CRTC_STATUS == r;'
case_ list_of_map_names    ok   shell/a.cpp      'constexpr u32 SAVED[1] = {qrl_pll::MCLK_CNTL};'
case_ flag_not_register    ok   shell/a.cpp      'constexpr u16 FLAG_DUAL_REPORT = 0x200;'
case_ sim_keeps_own_map    ok   platform/sim/c.h 'constexpr u32 CRTC_STATUS = 0x005C;'
case_ sim_test_own_map     ok   tests/platform/c_test.cpp 'constexpr u32 CRTC_STATUS = 0x5C;'
case_ map_name_again       fail shell/a.cpp      'constexpr u32 CRTC_STATUS = 0x005C;'
case_ map_name_in_header   fail inc/a.h          'static const unsigned CRTC_STATUS = 92;'
case_ map_name_in_test     fail tests/shell/a_test.cpp 'constexpr u32 CRTC_STATUS = 0x5C;'
case_ pll_prefixed_copy    fail shell/a.cpp      'constexpr u32 PLL_MCLK_CNTL = 0x12;'
case_ second_in_a_list     fail quibran/a.cpp    'constexpr u16 X = 1, SEQ_INDEX = 0x3C4;'
case_ define_of_map_name   fail qrl/a.cpp        '#define CRTC_STATUS 0x5C'
case_ new_register_outside fail display/a.cpp    'constexpr u32 CRTC_MORE_CNTL = 0x27C;'
case_ new_index_outside    fail qrl/a.cpp        'constexpr u16 ATTR_INDEX = 0x3C0;'
case_ row_of_its_own       ok   qrl/register_rows.inc 'QRL_REG(qrl_reg, CRTC_GEN_CNTL, 0x0050, 0x0050, RW, NAMED)'
case_ same_index_other_block ok qrl/register_rows.inc 'QRL_MC(MC_PERF_SEL, 0x12, NAMED)'
case_ second_name_same_offset fail qrl/register_rows.inc 'QRL_REG(qrl_2d, CRTC_STAT, 0x5C, 0xFFFF, RW, UNNAMED)'
case_ second_name_same_port fail qrl/register_rows.inc 'QRL_REG(qrl_io, GEN_ENABLE, 0xFFFF, 0x3C3, RO, NAMED)'
case_ second_name_same_index fail qrl/register_rows.inc 'QRL_PLL(MEM_CLOCK, 0x12, NAMED)'
case_ one_name_twice       fail qrl/register_rows.inc 'QRL_REG(qrl_reg, CRTC_STATUS, 0x0060, 0xFFFF, RW, NAMED)'
case_ row_name_again       fail shell/a.cpp      'constexpr u32 GENENB = 0x3C3;'

# Offsets and fields at the calls of the library and the programs.
case_ named_offset_at_call     ok   display/a.cpp 'QRL_regw8(qrl_reg::CRTC_STATUS + 1, 0);'
case_ literal_offset_at_call   fail display/a.cpp 'u32 s = QRL_regr32(0x5C);'
case_ literal_offset_plus_byte fail display/a.cpp 'QRL_regw8(0x005C + 1, 0);'
case_ literal_offset_next_line fail zellb/a.cpp "$(printf 'QRL_regw32(\n    0x5c, v);')"
case_ literal_through_table    fail debugger/a.cpp    'v = reg_access.regr32(92);'
case_ literal_io_port          fail debugger/a.cpp    'QRL_iow8(0x3C3, 1);'
case_ literal_pll_index        fail display/a.cpp 'QRL_pllw32(0x12, 0);'
case_ literal_k1_index         fail videoin/a.cpp 'k1_write_reg(0x100, 0);'
case_ literal_k1_vip_address   fail zelaudio/a.cpp 'vip_write(device, 0x400, v, 4);'
case_ offset_no_row_names      ok   display/a.cpp 'u32 s = QRL_regr32(0x60);'
case_ number_equal_to_offset   ok   display/a.cpp 'u32 n = scale(0x5C, 3);'
case_ literal_offset_in_comment ok  display/a.cpp 'x = 1;  // QRL_regr32(0x5C) reads the status'
case_ literal_offset_in_a_test ok   tests/display/a_test.cpp 'u32 s = QRL_regr32(0x5C);'
case_ named_field_insert       ok   primlib3d/a.cpp 'reg_field_insert(&w, &c, F.shift, F.width, v);'
case_ literal_shift_insert     fail primlib3d/a.cpp 'reg_field_insert(&w, &c, 3, 1, v);'
case_ literal_width_insert     fail primlib3d/a.cpp 'reg_field_insert(&w, &c, F.shift, 4, v);'
case_ named_field_list         ok   primlib3d/a.cpp 'set_fields(RE_CNTL, {{F.shift, F.width, on}});'
case_ literal_field_list       fail primlib3d/a.cpp 'set_fields(RE_CNTL, {{F.shift, F.width, on}, {3, 1, on}});'
case_ named_field_value_list   ok   primlib3d/a.cpp 'reg3d_insert(SE_CNTL, {{SE_CNTL_BIT_17, 1}});'
case_ literal_field_value_list fail primlib3d/a.cpp 'reg3d_insert(SE_CNTL, {{17, 1}});'
case_ literal_field3d          fail primlib3d/a.cpp 'constexpr Field3d MODE{F.shift, F.width, 0}, LINE{0, 16, 0};'
case_ literal_regfield         fail display/a.cpp 'constexpr RegField LOW{qrl_reg::CRTC_STATUS, 0, 12};'
case_ named_regfield_copy      ok   display/a.cpp 'constexpr RegField LOW = qrl_field::CRTC_STATUS_LOW;'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
