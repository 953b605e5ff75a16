#!/usr/bin/env bash
# The installed tree as a user and another project meet it. Installs a build into
# a temporary prefix, checks what arrived there, runs the installed tgatool, and
# builds and runs the consumers of tests/system/consumer (a C program and a C++ one)
# against the installed library twice: with CMake's find_package
# (CMAKE_PREFIX_PATH) and with pkg-config (PKG_CONFIG_PATH); the programs that
# read and write files link no OpenGL, the one that takes a screenshot links the
# screenshot library and does.
#
#     tests/system/test_install.sh VERSION BUILD_DIR             that build, as it is
#     tests/system/test_install.sh VERSION --shared SOURCE_DIR   a build of its own, shared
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
# The build tree before any install, as the README's library section builds
# against a clone: pkg-config takes texturen-uninstalled.pc from the build
# directory, which names the tree's own library and the sources' header.
tree_libdir=$(PKG_CONFIG_PATH=$build pkg-config --variable=libdir texturen) ||
  fail "pkg-config finds no texturen in the build tree $build"
expect "the build tree's libdir" "$build/image" "$tree_libdir"
readme_example "$(PKG_CONFIG_PATH=$build pkg-config --cflags --libs texturen)" \
  "$build/textur.tga" "$tree_libdir"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# What arrived: the programs alone in bin (no test, benchmark or fuzz target),
# the public header and its version header alone, the library under the name a Debian user expects.
expect "installed programs" "texturen tgatool" "$(ls "$prefix/bin" | tr '\n' ' ' | sed 's/ $//')"
expect "installed headers" "./texturen/tga.h ./texturen/version.h" \
  "$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ' | sed 's/ $//')"
libdir=$(dirname "$(find "$prefix" -name texturen.pc)")
libdir=${libdir%/pkgconfig}
major=${version%%.*}
if [ -e "$libdir/libtexturen.so" ]; then
  shared=yes
  # The soname carries the major version, which changes with the ABI.
  expect "shared library files" "libtexturen-screenshot.so libtexturen-screenshot.so.$major \
libtexturen-screenshot.so.$version libtexturen.so libtexturen.so.$major libtexturen.so.$version" \
    "$(cd "$libdir" && ls libtexturen* | tr '\n' ' ' | sed 's/ $//')"
  for library in libtexturen libtexturen-screenshot; do
    expect "soname" "$library.so.$major" "$(readelf -d "$libdir/$library.so.$version" |
      sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
    expect "link $library.so.$major" "$library.so.$version" "$(readlink "$libdir/$library.so.$major")"
  done
  # The reading library needs no GL; the screenshot library brings it.
  expect_no_gl "$libdir/libtexturen.so.$version"
  readelf -d "$libdir/libtexturen-screenshot.so.$version" | grep -E 'NEEDED.*\[lib(GL|OpenGL)\.so' >/dev/null ||
    fail "libtexturen-screenshot.so does not need OpenGL"
else
  shared=no
  expect "static library files" "libtexturen-screenshot.a libtexturen.a" \
    "$(cd "$libdir" && ls libtexturen* | tr '\n' ' ' | sed 's/ $//')"
fi
for page in texturen tgatool; do
  [ -s "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
  # The default texture where this install put it, not where the build was
  # configured to go (/usr/local).
  named=$(zcat "$prefix/share/man/man1/$page.1.gz" | grep -o '[^ ]*/share/texturen/textur\.tga' | sort -u)
  expect "$page(1) names the default texture" "$prefix/share/texturen/textur.tga" "$named"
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
case " $flags " in
  *" -lGL "*) fail "pkg-config --libs texturen brings OpenGL: $flags" ;;
esac
# The screenshot consumer draws with GL and GLUT itself, so it names them too.
screenshot_flags=$(pkg-config --cflags --libs texturen-screenshot glut gl)
# shellcheck disable=SC2086 # the flags are words
${CXX:-c++} -o "$work/screenshot_consumer" "$CONSUMER_SOURCE/cpp/screenshot_consumer.cpp" $screenshot_flags ||
  fail "building the screenshot consumer with: $screenshot_flags"
if [ $shared = yes ]; then
  consumer_with_pkg_config "$flags" "$libdir"
  readme_example "$flags" "$prefix/share/texturen/textur.tga" "$libdir"
  LD_LIBRARY_PATH=$libdir run_screenshot_consumer "$work/screenshot_consumer"
else
  consumer_with_pkg_config "$flags"
  readme_example "$flags" "$prefix/share/texturen/textur.tga"
  run_screenshot_consumer "$work/screenshot_consumer"
fi
echo "pkg-config: the screenshot consumer builds and runs with $screenshot_flags"
