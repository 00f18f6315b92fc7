#!/usr/bin/env bash
# Builds the project as a distribution package does and installs it staged under a DESTDIR:
# prefix /usr, an absolute multiarch library directory, no build type named (a release build
# then), and no RUNPATH. The staged cvhost finds its staged module relative to its own
# directory; the help, the manual page and the pkg-config file name the multiarch directories;
# a copy of cvhost with no module near it names every path it looked at, the absolute one too.
# Also checks that the default build type stays out of the way of one that is given, that the
# package made by cpack names ICU (which cvhost opens with dlopen) among its dependencies, and
# that an absolute library directory installed under another prefix gives cvhost a RUNPATH that
# finds the library.
#   distribution_test.sh SOURCE_DIR WORK_DIR C_COMPILER CXX_COMPILER
set -euo pipefail
source="$1" work="$2" cc="$3" cxx="$4"
fail() { echo "FAIL: $*" >&2; exit 1; }
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
rm -rf "$work"
mkdir -p "$work"
configure() {
  local dir="$1"
  shift
  cmake -S "$source" -B "$work/$dir" -DBUILD_TESTING=OFF -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" "$@" >"$work/$dir.log" 2>&1 || {
    cat "$work/$dir.log" >&2
    fail "configuring $dir"
  }
}

# The build type: Release when none is given to a single-configuration generator; one that is
# given (on the command line, in the environment, already in the cache) stays; none is forced
# on a multi-configuration generator.
libdir=/usr/lib/x86_64-linux-gnu
configure package -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="$libdir" \
  -DCV_INSTALL_RPATH=OFF
[ "$(cached "$work/package" CMAKE_BUILD_TYPE)" = Release ] || fail "no build type is not Release"
grep -q -- '-O3 -DNDEBUG' "$work/package/build.ninja" || fail "the default build is not optimised"
configure debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
[ "$(cached "$work/debug" CMAKE_BUILD_TYPE)" = Debug ] || fail "a given build type is replaced"
cmake "$work/debug" >/dev/null
[ "$(cached "$work/debug" CMAKE_BUILD_TYPE)" = Debug ] || fail "the cached build type is replaced"
CMAKE_BUILD_TYPE=MinSizeRel configure environment -G Ninja
[ "$(cached "$work/environment" CMAKE_BUILD_TYPE)" = MinSizeRel ] ||
  fail "the build type from the environment is replaced"
configure multi -G "Ninja Multi-Config"
[ -z "$(cached "$work/multi" CMAKE_BUILD_TYPE)" ] ||
  fail "a multi-configuration build is given a build type"

cmake --build "$work/package" -j2 >"$work/build.log" 2>&1 || {
  tail -40 "$work/build.log" >&2
  fail "building"
}
stage="$work/stage"
DESTDIR="$stage" cmake --install "$work/package" >/dev/null
for file in usr/bin/cvhost "${libdir#/}/corvane/readers/plaintext.cvrd" \
  "${libdir#/}/libcorvane.so.1" "${libdir#/}/pkgconfig/corvane.pc" \
  "${libdir#/}/cmake/Corvane/CorvaneConfig.cmake" usr/include/corvane/host/reader.h \
  usr/share/man/man1/cvhost.1 usr/share/bash-completion/completions/cvhost \
  usr/share/doc/plaintext_reader/trace.schema.json; do
  [ -e "$stage/$file" ] || fail "/$file is not installed under DESTDIR"
done
for image in usr/bin/cvhost "${libdir#/}/corvane/readers/plaintext.cvrd"; do
  headers="$(objdump -p "$stage/$image")"
  ! grep -q 'RUNPATH\|RPATH' <<<"$headers" || fail "/$image has a RUNPATH with CV_INSTALL_RPATH off"
done

# The staged tool (its library found through LD_LIBRARY_PATH, there being no RUNPATH) finds the
# staged module with no module named.
export LD_LIBRARY_PATH="$stage$libdir"
printf 'one\r\ntwo\n' >"$work/input.txt"
[ "$(env -u CVHOST_MODULE "$stage/usr/bin/cvhost" import "$work/input.txt")" = $'one\ntwo' ] ||
  fail "the staged cvhost does not import"
relative="../lib/x86_64-linux-gnu/corvane/readers/"
help="$("$stage/usr/bin/cvhost" import --help | tr -s ' \n' '  ')"
[[ "$help" == *"installed one in $relative from there, else in $libdir/corvane/readers/."* ]] ||
  fail "the help on the module directories: $help"
man="$(cat "$stage/usr/share/man/man1/cvhost.1")"
grep -qx "\.I $relative" <<<"$man" || fail "the manual page's relative module directory"
grep -qx "\.IR $libdir/corvane/readers/ ." <<<"$man" || fail "the manual page's module directory"
grep -qx "\.I $libdir/corvane/readers/plaintext.cvrd" <<<"$man" || fail "the manual page's FILES"
! grep -q '\.\./lib/corvane' <<<"$man" || fail "the manual page names ../lib/corvane"

mkdir -p "$work/elsewhere/bin"
cp "$stage/usr/bin/cvhost" "$work/elsewhere/bin/"
status=0
message="$(env -u CVHOST_MODULE "$work/elsewhere/bin/cvhost" check "$work/input.txt" 2>&1)" ||
  status=$?
if [ -e "$libdir/corvane/readers/plaintext.cvrd" ]; then
  echo "note: $libdir/corvane/readers/plaintext.cvrd exists here; the error is not checked"
else
  [ "$status" = 2 ] || fail "a missing module gives status $status: $message"
  for tried in "$work/elsewhere/bin/plaintext.cvrd" \
    "$work/elsewhere/bin/${relative}plaintext.cvrd" "$libdir/corvane/readers/plaintext.cvrd"; do
    [[ "$message" == *"$tried"* ]] || fail "the error does not name $tried: $message"
  done
fi

# pkg-config names the package's own directories, and under a sysroot the staged ones.
pc="$(cat "$stage$libdir/pkgconfig/corvane.pc")"
grep -qx "prefix=/usr" <<<"$pc" || fail "corvane.pc's prefix: $pc"
grep -qx "libdir=$libdir" <<<"$pc" || fail "corvane.pc's libdir: $pc"
export PKG_CONFIG_PATH="$stage$libdir/pkgconfig"
[ "$(pkg-config --variable=moduledir corvane)" = "$libdir/corvane/readers" ] ||
  fail "pkg-config moduledir: $(pkg-config --variable=moduledir corvane)"
export PKG_CONFIG_SYSROOT_DIR="$stage"
read -r -a flags <<<"$(pkg-config --cflags --libs corvane)"
[ "${flags[*]}" = "-I$stage/usr/include/corvane -L$stage$libdir -lcorvane" ] ||
  fail "pkg-config --cflags --libs under the sysroot: ${flags[*]}"
# The CMake package names the module directory as installed (under its own prefix).
grep -q "CORVANE_MODULE_DIR \"\${PACKAGE_PREFIX_DIR}/lib/x86_64-linux-gnu/corvane/readers\"" \
  "$stage$libdir/cmake/Corvane/CorvaneConfig.cmake" || fail "CorvaneConfig.cmake's module dir"
# The package's metadata names ICU, which no tool reading cvhost's linked libraries sees.
(cd "$work/package" && cpack -G DEB >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
}
depends="$(dpkg-deb -f "$work/package"/*.deb Depends)"
[[ "$depends" == *libicu[0-9]* ]] || fail "the package's dependencies do not name ICU: $depends"

# An absolute library directory that the prefix given at install time does not hold: cvhost's
# RUNPATH names the directory as it is.
other="$work/other"
cmake "$work/package" -DCMAKE_INSTALL_LIBDIR="$other/lib64" -DCV_INSTALL_RPATH=ON \
  >"$work/other.log" 2>&1 || {
  cat "$work/other.log" >&2
  fail "configuring with an absolute library directory"
}
cmake --build "$work/package" -j2 >"$work/build-other.log" 2>&1 || {
  tail -40 "$work/build-other.log" >&2
  fail "building with an absolute library directory"
}
cmake --install "$work/package" --prefix "$other" >/dev/null
[ -e "$other/lib64/libcorvane.so.1" ] || fail "libcorvane is not installed in $other/lib64"
headers="$(objdump -p "$other/bin/cvhost")"
grep -q "RUNPATH *$other/lib64\$" <<<"$headers" || fail "cvhost's RUNPATH: $headers"
[ "$(env -u LD_LIBRARY_PATH -u CVHOST_MODULE "$other/bin/cvhost" import "$work/input.txt")" = \
  $'one\ntwo' ] || fail "cvhost installed with an absolute library directory does not import"
echo "built, staged under $stage and used"
