#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and uses what was installed: the installed
# cvhost finds the installed module without help, the framework library carries its soname,
# the manual page and headers are there, and a program outside the project builds against the
# package configuration and loads the module.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION [INSTRUMENTED]
# With INSTRUMENTED 1 (a sanitizer build), the outside program is not built: it would need the
# sanitizer runtime that only the project's own programs link.
set -euo pipefail
build="$1" source="$2" version="$3" instrumented="${4:-0}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=lib
[ -d "$prefix/lib64" ] && libdir=lib64
for file in bin/cvhost "$libdir/corvane/readers/plaintext.cvrd" "$libdir/libcorvane.so" \
  "$libdir/libcorvane.so.${version%%.*}" "$libdir/libcorvane.so.$version" \
  include/corvane/host/reader.h include/corvane/host/standin/dynamic_library.h \
  "$libdir/cmake/Corvane/CorvaneConfig.cmake" share/man/man1/cvhost.1; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ ! -e "$prefix/include/corvane/host/standin/framework_state.h" ] ||
  fail "the stand-in's private header is installed"
# Each listing is read whole before it is searched: grep -q stops early, and under pipefail the
# writer's broken pipe would fail the test.
headers="$(objdump -p "$prefix/$libdir/libcorvane.so.$version")"
grep -q "SONAME *libcorvane.so.${version%%.*}$" <<<"$headers" ||
  fail "libcorvane has no versioned soname"
headers="$(objdump -p "$prefix/$libdir/corvane/readers/plaintext.cvrd")"
grep -q "NEEDED *libcorvane.so.${version%%.*}$" <<<"$headers" ||
  fail "the module does not need the soname"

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
grep -q '^\.SH EXIT STATUS' "$prefix/share/man/man1/cvhost.1" || fail "the manual page"
grep -q "^\.TH CVHOST 1 .*\"cvhost $version\"" "$prefix/share/man/man1/cvhost.1" ||
  fail "the manual page's version"

# A host program outside the project, built against the package configuration.
if [ "$instrumented" = 1 ]; then
  echo "installed and used under $prefix (no outside program in an instrumented build)"
  exit 0
fi
cmake -S "$source/tests/install/consumer" -B "$prefix/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
[ "$(env -u LD_LIBRARY_PATH "$prefix/consumer/consumer")" = $'text\nnot text' ] ||
  fail "the consumer program"
echo "installed and used under $prefix"
