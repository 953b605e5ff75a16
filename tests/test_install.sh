#!/usr/bin/env bash
# The installed tree as a user and another project meet it. Installs a build into
# a temporary prefix, checks what arrived there, runs the installed tgatool, and
# builds and runs tests/consumer against the installed library twice: with CMake's
# find_package (CMAKE_PREFIX_PATH) and with pkg-config (PKG_CONFIG_PATH); the
# program that reads and writes files links no OpenGL, the one that takes a
# screenshot links the screenshot library and does.
#
#     tests/test_install.sh VERSION BUILD_DIR             that build, as it is
#     tests/test_install.sh VERSION --shared SOURCE_DIR   a build of its own, shared
set -euo pipefail

. "$(dirname "$0")/install_checks.sh"

version=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/texturen-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "$2" = --shared ]; then
  build=$work/build
  cmake -S "$3" -B "$build" -DBUILD_SHARED_LIBS=ON -DTEXTUREN_TESTS=OFF -DTEXTUREN_WERROR=ON >/dev/null
  cmake --build "$build" -j 4 >/dev/null
else
  build=$2
fi
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# What arrived: the programs alone in bin (no test, benchmark or fuzz target),
# the public header alone, the library under the name a Debian user expects.
expect "installed programs" "texturen tgatool" "$(ls "$prefix/bin" | tr '\n' ' ' | sed 's/ $//')"
expect "installed headers" "./texturen/tga.h" "$(cd "$prefix/include" && find . -type f)"
libdir=$(dirname "$(find "$prefix" -name texturen.pc)")
libdir=${libdir%/pkgconfig}
if [ -e "$libdir/libtexturen.so" ]; then
  shared=yes
  expect "shared library files" "libtexturen-screenshot.so libtexturen-screenshot.so.1 \
libtexturen-screenshot.so.$version libtexturen.so libtexturen.so.1 libtexturen.so.$version" \
    "$(cd "$libdir" && ls libtexturen* | tr '\n' ' ' | sed 's/ $//')"
  for library in libtexturen libtexturen-screenshot; do
    expect "soname" "$library.so.1" "$(readelf -d "$libdir/$library.so.$version" |
      sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
    expect "link $library.so.1" "$library.so.$version" "$(readlink "$libdir/$library.so.1")"
  done
  # The reading library needs no GL; the screenshot library brings it.
  expect_no_gl "$libdir/libtexturen.so.$version"
  readelf -d "$libdir/libtexturen-screenshot.so.$version" | grep -qE 'NEEDED.*\[lib(GL|OpenGL)\.so' ||
    fail "libtexturen-screenshot.so does not need OpenGL"
else
  shared=no
  expect "static library files" "libtexturen-screenshot.a libtexturen.a" \
    "$(cd "$libdir" && ls libtexturen* | tr '\n' ' ' | sed 's/ $//')"
fi
for page in texturen tgatool; do
  [ -s "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
done

# The installed tool runs from there (a shared library found beside it).
expect "tgatool --version" "tgatool (texturen) $version" "$("$prefix/bin/tgatool" --version)"
"$prefix/bin/tgatool" info "$prefix/share/texturen/textur.tga" >/dev/null ||
  fail "the installed default texture is not one the viewer takes"

# find_package, from the prefix and nowhere else.
consumer_with_find_package "$prefix" "$version" "$libdir/cmake/texturen"

# pkg-config, with the header's directory and the library as the file gives them:
# texturen without OpenGL, texturen-screenshot with it.
export PKG_CONFIG_PATH=$libdir/pkgconfig
expect "pkg-config --modversion" "$version" "$(pkg-config --modversion texturen)"
expect "pkg-config prefix" "$prefix" "$(pkg-config --variable=prefix texturen)"
flags=$(pkg-config --cflags --libs texturen)
expect "pkg-config --cflags --libs texturen" "-I$prefix/include -L$libdir -ltexturen" "$(echo $flags)"
${CXX:-c++} -o "$work/consumer" "$CONSUMER_SOURCE/consumer.cpp" $flags || fail "building the consumer with: $flags"
# The consumer draws with GL and GLUT itself, so it names them too.
screenshot_flags=$(pkg-config --cflags --libs texturen-screenshot glut gl)
${CXX:-c++} -o "$work/screenshot_consumer" "$CONSUMER_SOURCE/screenshot_consumer.cpp" $screenshot_flags ||
  fail "building the screenshot consumer with: $screenshot_flags"
if [ $shared = yes ]; then
  export LD_LIBRARY_PATH=$libdir
fi
expect_no_gl "$work/consumer"
run_consumer "$work/consumer"
run_screenshot_consumer "$work/screenshot_consumer"

# The README's library example, as printed there, on the installed default texture.
sed -n '/^```cpp$/,/^```$/p' "$CONSUMER_SOURCE/../../README.md" | sed '1d;$d' >"$work/readme_example.cpp"
${CXX:-c++} -o "$work/readme_example" "$work/readme_example.cpp" $flags || fail "building the README's example"
expect_no_gl "$work/readme_example"
expect "the README's example" "512 x 512, 24 bits" "$("$work/readme_example" "$prefix/share/texturen/textur.tga")"
echo "pkg-config: the consumer builds and runs with $flags, the screenshot consumer with $screenshot_flags"
