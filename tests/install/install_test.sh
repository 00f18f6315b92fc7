#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and uses what was installed: the installed
# cvhost finds the installed module without help (and names every path it tried when it cannot),
# the framework library carries its soname, the manual page, documentation, pkg-config file,
# bash completion and headers are there and work, and programs outside the project build
# against the package (CMake package configuration and pkg-config), load the module and import
# files through it.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION [INSTRUMENTED]
# With INSTRUMENTED 1 (a sanitizer build), the outside programs are not built: they would need
# the sanitizer runtime that only the project's own programs link. The headers are still
# compiled.
set -euo pipefail
build="$1" source="$2" version="$3" instrumented="${4:-0}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The value of a variable in the build's CMake cache.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=lib
[ -d "$prefix/lib64" ] && libdir=lib64
docdir=share/doc/plaintext_reader
for file in bin/cvhost "$libdir/corvane/readers/plaintext.cvrd" "$libdir/libcorvane.so" \
  "$libdir/libcorvane.so.${version%%.*}" "$libdir/libcorvane.so.$version" \
  include/corvane/host/reader.h include/corvane/host/standin/dynamic_library.h \
  "$libdir/cmake/Corvane/CorvaneConfig.cmake" "$libdir/pkgconfig/corvane.pc" \
  share/man/man1/cvhost.1 share/bash-completion/completions/cvhost \
  "$docdir/host-integration.md" "$docdir/trace-format.md" "$docdir/trace.schema.json" \
  "$docdir/README.md"; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for private in framework_state.h control.h; do
  [ ! -e "$prefix/include/corvane/host/standin/$private" ] ||
    fail "the stand-in's $private is installed"
done
# Each listing is read whole before it is searched: grep -q stops early, and under pipefail the
# writer's broken pipe would fail the test.
headers="$(objdump -p "$prefix/$libdir/libcorvane.so.$version")"
grep -q "SONAME *libcorvane.so.${version%%.*}$" <<<"$headers" ||
  fail "libcorvane has no versioned soname"
headers="$(objdump -p "$prefix/$libdir/corvane/readers/plaintext.cvrd")"
grep -q "NEEDED *libcorvane.so.${version%%.*}$" <<<"$headers" ||
  fail "the module does not need the soname"
if [ "$(cached CV_INSTALL_RPATH)" != OFF ]; then
  grep -q 'RUNPATH *\$ORIGIN/\.\./\.\.$' <<<"$headers" || fail "the module's RUNPATH"
  headers="$(objdump -p "$prefix/bin/cvhost")"
  grep -q "RUNPATH *\\\$ORIGIN/\\.\\./$libdir\$" <<<"$headers" || fail "cvhost's RUNPATH"
fi

# The installed tool, from elsewhere and with no module named, imports a sample.
cd "$prefix"
expected="$(env -u CVHOST_MODULE "$build/cvhost" import "$source/samples/utf8-crlf.txt")"
actual="$(env -u CVHOST_MODULE -u LD_LIBRARY_PATH "$prefix/bin/cvhost" import \
  "$source/samples/utf8-crlf.txt")" || fail "the installed cvhost failed"
[ "$actual" = "$expected" ] || fail "the installed cvhost imports differently"
[ -n "$actual" ] || fail "the installed cvhost wrote nothing"
# Code pages through each kind of converter: ICU, loaded when first needed (Shift-JIS), and a
# table built at build time (Macintosh Hebrew).
for charset in shift_jis MacintoshHebrew; do
  expected="$(env -u CVHOST_MODULE "$build/cvhost" import "$source/samples/shift-jis.txt" \
    --charset "$charset")"
  actual="$(env -u CVHOST_MODULE -u LD_LIBRARY_PATH "$prefix/bin/cvhost" import \
    "$source/samples/shift-jis.txt" --charset "$charset")" ||
    fail "the installed cvhost failed on $charset"
  [ "$actual" = "$expected" ] || fail "the installed cvhost decodes $charset differently"
done
[ "$("$prefix/bin/cvhost" --version)" = "cvhost $version" ] || fail "cvhost --version"
# Nothing of the build tree is needed any more: the installed tool does not load the build's
# module or library.
libraries="$(ldd "$prefix/bin/cvhost")"
grep -q "libcorvane.so.* => $prefix/" <<<"$libraries" ||
  fail "the installed cvhost does not use the installed framework library"

# Where the module is looked for, as the help and the manual page say it: relative to the
# program, then the configured directory.
relative="../$libdir/corvane/readers/"
configured="$(cached CMAKE_INSTALL_PREFIX)/$libdir/corvane/readers/"
help="$("$prefix/bin/cvhost" import --help | tr -s ' \n' '  ')"
[[ "$help" == *"installed one in $relative from there, else in $configured."* ]] ||
  fail "cvhost's help on the module directories: $help"
man="$(cat "$prefix/share/man/man1/cvhost.1")"
grep -q '^\.SH EXIT STATUS' <<<"$man" || fail "the manual page"
grep -q "^\.TH CVHOST 1 .*\"cvhost $version\"" <<<"$man" || fail "the manual page's version"
grep -qx "\.I $relative" <<<"$man" || fail "the manual page's relative module directory"
grep -qx "\.IR $configured ." <<<"$man" || fail "the manual page's module directory"
grep -qx "\.IR $(cached CMAKE_INSTALL_PREFIX)/$docdir/ ." <<<"$man" ||
  fail "the manual page's documentation directory"

# A copy of the program where no module is: the error names each path it looked at.
mkdir -p "$prefix/elsewhere/bin"
cp "$prefix/bin/cvhost" "$prefix/elsewhere/bin/"
status=0
message="$(env -u CVHOST_MODULE LD_LIBRARY_PATH="$prefix/$libdir" \
  "$prefix/elsewhere/bin/cvhost" check "$source/samples/utf8.txt" 2>&1)" || status=$?
[ "$status" = 2 ] || fail "a missing module gives status $status: $message"
for tried in "$prefix/elsewhere/bin/plaintext.cvrd" \
  "$prefix/elsewhere/bin/$relative"plaintext.cvrd "$configured"plaintext.cvrd; do
  [[ "$message" == *"$tried"* ]] || fail "the error does not name $tried: $message"
done
[ "$(wc -l <<<"$message")" = 1 ] || fail "the error is not one line: $message"

# The bash completion, with cvhost on PATH for the charset names. Each case: the words of the
# command line (the last one being completed), then the completions expected, space-separated,
# in order ("-" for none).
bash_cases=(
  'cvhost |check options import charsets help'
  'cvhost im|import'
  'cvhost -|--help -h --version -V'
  'cvhost help |check options import charsets help'
  'cvhost help import |-'
  'cvhost --module x.cvrd im|import'
  'cvhost check --|--help --module --json'
  'cvhost charsets -|--help --json'
  'cvhost import --f|--force --format'
  'cvhost import --o|--output --output-dir'
  'cvhost import --s|--spaces-to-tab --strict'
  'cvhost import -j|-j'
  'cvhost import --q|--quiet'
  'cvhost --jobs 2 im|import'
  'cvhost import --format |text trace summary'
  'cvhost import --format=|text trace summary'
  'cvhost import --line-ends c|cr crlf'
  'cvhost import --positions |bytes units'
  'cvhost import --platform M|Macintosh MACTEL'
  'cvhost import --charset au|auto'
  'cvhost import --charset UTF-16|utf-16le utf-16be'
  'cvhost import --charset Windows\ Cy|Windows\ Cyrillic'
  'cvhost import --charset=koi8|Koi8\ Russian koi8-r Koi8\ Ukrainian koi8-u'
  'cvhost import --charset ShiftJIS\ 9|ShiftJIS\ 90pv ShiftJIS\ 90ms'
  'cvhost import -j |-'
  'cvhost import --spaces-to-tab |-'
)
completion="$prefix/share/bash-completion/completions/cvhost"
for case in "${bash_cases[@]}"; do
  line="${case%%|*}" want="${case#*|}"
  got="$(PATH="$prefix/bin:$PATH" bash --norc -c '
    source "$1"
    line="$2"
    # The words as bash splits them for completion: at spaces not escaped, and at "=".
    line="${line//=/ = }"
    read -r -a COMP_WORDS <<<"${line//\\ /@}"
    COMP_WORDS=("${COMP_WORDS[@]//@/\\ }")
    [[ "$2" == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    complete -p cvhost >/dev/null || exit 1
    _cvhost
    echo "${COMPREPLY[*]:--}"' _ "$completion" "$line")" || fail "completing '$line'"
  [ "$got" = "$want" ] || fail "completing '$line' gives '$got', not '$want'"
done
# A file is completed where a file goes.
touch "$prefix/elsewhere/sample.txt"
got="$(cd "$prefix/elsewhere" && bash --norc -c 'source "$1"; COMP_WORDS=(cvhost import sam)
  COMP_CWORD=2; _cvhost; echo "${COMPREPLY[*]}"' _ "$completion")"
[ "$got" = sample.txt ] || fail "completing a file gives '$got'"
# bash-completion, where installed, loads it from the prefix's completions directory.
if [ -r /usr/share/bash-completion/bash_completion ]; then
  got="$(XDG_DATA_DIRS="$prefix/share" bash --norc -c '
    source /usr/share/bash-completion/bash_completion
    if declare -F _comp_load >/dev/null; then _comp_load cvhost; else __load_completion cvhost; fi
    complete -p cvhost')" || fail "bash-completion does not load the completion"
  [[ "$got" == *"-F _cvhost cvhost"* ]] || fail "bash-completion loads '$got'"
else
  echo "note: bash-completion is not installed; its loading of the completion is not checked"
fi

# pkg-config: the flags, the version and the module directory of this prefix.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[ "$(pkg-config --modversion corvane)" = "$version" ] || fail "pkg-config --modversion"
read -r -a flags <<<"$(pkg-config --cflags --libs corvane)"
[ "${flags[*]}" = "-I$prefix/include/corvane -L$prefix/$libdir -lcorvane" ] ||
  fail "pkg-config --cflags --libs: ${flags[*]}"
moduledir="$(pkg-config --variable=moduledir corvane)"
[ "$moduledir" = "$prefix/$libdir/corvane/readers" ] || fail "pkg-config moduledir: $moduledir"

# Every installed header compiles on its own with the package's flags alone: none needs a
# header that is not installed.
cd "$prefix/include/corvane"
for header in host/*.h host/standin/*.h; do
  echo "#include \"$header\"" | c++ -std=c++20 -fsyntax-only -x c++ $(pkg-config --cflags corvane) - ||
    fail "the installed $header does not compile on its own"
done

if [ "$instrumented" = 1 ]; then
  echo "installed and used under $prefix (no outside program in an instrumented build)"
  exit 0
fi
# Host programs outside the project: one built against the package configuration, one with
# pkg-config's flags.
cd "$prefix"
cmake -S "$source/tests/install/consumer" -B "$prefix/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
c++ -std=c++20 -o "$prefix/consumer/pc-consumer" "$source/tests/install/consumer/consumer.cc" \
  -DCONSUMER_MODULE="\"$moduledir/plaintext.cvrd\"" -DCONSUMER_MODULE_DIR="\"$moduledir\"" \
  $(pkg-config --cflags --libs corvane) -Wl,-rpath,"$(pkg-config --variable=libdir corvane)"
for consumer in consumer/consumer consumer/pc-consumer; do
  [ "$(env -u LD_LIBRARY_PATH "$prefix/$consumer")" = $'text\nnot text' ] ||
    fail "$consumer asking CanRead"
done

# Imports through the installed module. Each case: the input's bytes and the charset text for
# preference 1000 (printf formats), then the encoding and code page of the runs and the stored
# text. Stored line ends are CR; UTF-16 is stored little-endian; a text that is no catalogue
# name ("utf-8", "Unicode") selects ANSI, code-page text whose bytes are stored unchanged.
import_cases=(
  'caf\xc3\xa9\r\nline\nend|Unicode UTF8|0 54|caf\xc3\xa9\rline\rend'
  'caf\xc3\xa9\r\nline\nend|utf-8|2 27|caf\xc3\xa9\rline\rend'
  'caf\xc3\xa9\r\nline\nend|Unicode|2 27|caf\xc3\xa9\rline\rend'
  'caf\xe9\r\n|ANSI|2 27|caf\xe9\r'
  'A\r\n|ASCII|2 28|A\r'
  '\xfe\xff\x00A\x00\r\x00\n\x00B|ANSI|1 27|A\x00\r\x00B\x00'
  '\xff\xfeA\x00\n\x00|ANSI|1 27|A\x00\r\x00'
  'A\x00\n\x00|Unicode UTF16|1 54|A\x00\r\x00'
  '\x83\x65\x83\x4c|ShiftJIS|2 31|\x83\x65\x83\x4c'
)
for case in "${import_cases[@]}"; do
  IFS='|' read -r input charset attributes stored <<<"$case"
  printf %b "$input" >"$prefix/input"
  { printf 'encoding %s code page %s\n' ${attributes}; printf %b "$stored"; } >"$prefix/expected"
  for consumer in consumer/consumer consumer/pc-consumer; do
    env -u LD_LIBRARY_PATH "$prefix/$consumer" "$prefix/input" "$charset" >"$prefix/actual" ||
      fail "$consumer importing '$input' as '$charset'"
    cmp -s "$prefix/expected" "$prefix/actual" ||
      fail "$consumer importing '$input' as '$charset': $(od -c "$prefix/actual")"
  done
done
echo "installed and used under $prefix"
