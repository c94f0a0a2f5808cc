#!/bin/sh
# Cases for check_file_opens.sh: small trees holding the shell's open and
# one more file, and whether the check passes.
checker="$(cd "$(dirname "$0")" && pwd)/check_file_opens.sh"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

SHELL_OPEN='FILE* shell_open_file(const char* name, const char* mode) {
    const int fd = ::open(shell_host_path(name).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    FILE* f = ::fdopen(fd, stream_mode.c_str());
    return f;
}'

# case NAME WANTED(ok|fail) FILE TEXT [SHELL-OPEN-TEXT]
case_() {
  tree="$work/$1"
  mkdir -p "$tree/shell" "$tree/$(dirname "$3")"
  printf '%s\n' "${5-$SHELL_OPEN}" > "$tree/shell/strutil.cpp"
  [ -n "$3" ] && printf '%s\n' "$4" >> "$tree/$3"
  if "$checker" "$tree" > "$work/$1.out" 2>&1; then got=ok; else got=fail; fi
  if [ "$got" = "$2" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1: wanted $2, got $got"
    cat "$work/$1.out"
  fi
}

case_ the_shells_open_alone        ok   zelaudio/a.cpp 'FILE* f = shell_open_file(o.capfile, "rb");'
case_ the_platforms_open           ok   videoin/a.cpp  'FILE* f = plat_open_regular_file(path, "r");'
case_ a_bare_fopen                 fail zelaudio/a.cpp '    FILE* f = std::fopen(r.capture_file, "w");'
case_ fopen_of_the_global_scope    fail b6xid/a.cpp    'FILE* f = ::fopen(NAME, "w+");'
case_ fopen_without_std            fail qrl/a.cpp      'if (FILE* f = fopen(name, "r")) {}'
case_ an_output_stream             fail display/a.cpp  'std::ofstream out(path, std::ios::binary);'
case_ an_input_stream_in_a_header  fail debugger/a.h   'inline void f() { std::ifstream in("x"); }'
case_ a_stream_read_and_written    fail primlib/a.cpp  'std::fstream io(name);'
case_ open_of_the_system           fail shell/a.cpp    'const int fd = ::open(name, O_RDONLY);'
case_ a_reopen                     fail quibran/a.cpp  'std::freopen(name, "w", stdout);'
case_ an_open_in_a_new_directory   fail newprog/a.cpp  'FILE* f = std::fopen("NEW.LOG", "w");'
case_ fopen_named_in_a_comment     ok   shell/a.h      '// Opens as fopen(name, mode) would, never waiting.'
case_ a_member_called_open         ok   qrl/a.cpp      'void LogTrace::open(const char* name) { file_.open(); }'
case_ a_function_ending_in_fopen   ok   qrl/a.cpp      'FILE* f = guarded_fopen(name);'
case_ the_suites_own_files         ok   tests/a.cpp    'std::ofstream(path) << text;'
case_ the_platform_layer           ok   platform/a.cpp 'const int fd = ::open(name, O_RDONLY);'
case_ a_build_time_generator       ok   decoder_regs/generator/a.cpp 'std::ifstream in(path);'
case_ the_rest_of_decoder_regs     fail decoder_regs/a.cpp 'std::ifstream in(path);'
mkdir -p "$work/a_build_tree/build"
: > "$work/a_build_tree/build/CMakeCache.txt"
case_ a_build_tree                 ok   build/_deps/a.cpp 'FILE* f = fopen(name, "r");'
case_ another_open_in_the_shells_file fail '' '' "$SHELL_OPEN
FILE* g = std::fopen(name, mode);"
case_ an_allowed_open_gone         fail '' '' 'FILE* shell_open_file(const char* name, const char* mode) {
    FILE* f = ::fdopen(shell_fd(name, mode), mode);
}'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
