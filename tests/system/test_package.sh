#!/usr/bin/env bash
# The Debian package as a user gets it (scripts/package makes it): its fields and
# files, then unpacked into a temporary root: its programs and manual pages run
# from there, and other projects, in C and C++, build against its library with
# find_package and pkg-config.
# Last, lintian's verdict: no error, and no warning about the copyright file.
#
#     tests/system/test_package.sh build/package/texturen_VERSION_ARCH.deb
set -euo pipefail

. "$(dirname "$0")/install_checks.sh"

deb=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/texturen-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

field() { dpkg-deb --field "$deb" "$1"; }

version=$(field Version)
upstream=${version%-*}
expect "package name" texturen "$(field Package)"
expect "file name" "texturen_${version}_$(field Architecture).deb" "$(basename "$deb")"
# dpkg-shlibdeps writes versioned dependencies on what the programs link:
# tgatool's picture readers' libraries among them.
depends=$(field Depends)
for library in 'libc6 (>= ' 'libglut3.12' 'libstdc++6 (>= ' 'libpng16-16 (>= ' 'libjpeg62-turbo (>= ' \
  'libwebp7 (>= ' 'libexif12 (>= '; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[ -n "$(field Description | sed -n 2p)" ] || fail "no long description"
# apt search shows a package's synopsis: each package built beside this one has
# its own, and this one's names what it holds.
synopses=$(for built in "$(dirname "$deb")"/*.deb; do dpkg-deb --field "$built" Description | head -n 1; done)
expect "the packages' synopses, each once" "$(sort <<<"$synopses")" "$(sort -u <<<"$synopses")"
synopsis=$(field Description | head -n 1)
for word in teapot tgatool library; do
  [[ $synopsis == *"$word"* ]] || fail "the synopsis does not name the $word: $synopsis"
done
# tgatool show --png runs the viewer on a private Xvfb.
[[ $(field Recommends) == *xvfb* ]] || fail "Recommends lacks xvfb: $(field Recommends)"

# Every file, its owner and its mode; nothing of the tests, benchmarks or fuzzers.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
expected="-rwxr-xr-x root/root usr/bin/texturen
-rwxr-xr-x root/root usr/bin/tgatool
-rw-r--r-- root/root usr/include/texturen/tga.h
-rw-r--r-- root/root usr/include/texturen/version.h
-rw-r--r-- root/root $lib/cmake/texturen/texturen-config-version.cmake
-rw-r--r-- root/root $lib/cmake/texturen/texturen-config.cmake
-rw-r--r-- root/root $lib/cmake/texturen/texturen-screenshot-targets-none.cmake
-rw-r--r-- root/root $lib/cmake/texturen/texturen-screenshot-targets.cmake
-rw-r--r-- root/root $lib/cmake/texturen/texturen-targets-none.cmake
-rw-r--r-- root/root $lib/cmake/texturen/texturen-targets.cmake
-rw-r--r-- root/root $lib/libtexturen-screenshot.a
-rw-r--r-- root/root $lib/libtexturen.a
-rw-r--r-- root/root $lib/pkgconfig/texturen-screenshot.pc
-rw-r--r-- root/root $lib/pkgconfig/texturen.pc
-rw-r--r-- root/root usr/share/doc/texturen/changelog.Debian.gz
-rw-r--r-- root/root usr/share/doc/texturen/copyright
-rw-r--r-- root/root usr/share/man/man1/texturen.1.gz
-rw-r--r-- root/root usr/share/man/man1/tgatool.1.gz
-rw-r--r-- root/root usr/share/texturen/textur.tga"
expect "files" "$expected" "$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $1, $2, $6 }' | LC_ALL=C sort -k 3)"
dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { bad = 1; print }
  END { exit bad }' || fail "directories not root-owned with mode 755"

root=$work/root
dpkg-deb --extract "$deb" "$root"

# Stripped programs, and an archive without debugging sections (its members keep
# the symbol tables a link needs).
for file in usr/bin/texturen usr/bin/tgatool; do
  # grep reads to the end (no -q), so that readelf never meets a closed pipe.
  ! readelf -S -W "$root/$file" | grep -E '\.debug_|\.symtab|\.comment' >/dev/null || fail "$file is not stripped"
done
for archive in libtexturen.a libtexturen-screenshot.a; do
  ! readelf -S -W "$root/$lib/$archive" | grep -E '\.debug_|\.comment' >/dev/null || fail "$archive is not stripped"
done

# The Debian documents: the copyright file in the machine-readable format, with
# LICENSE's text as its Expat licence; the changelog compressed without a time
# stamp, naming this version.
expect "copyright format" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$(head -n 1 "$root/usr/share/doc/texturen/copyright")"
python3 "$(dirname "$0")/check_copyright.py" "$root/usr/share/doc/texturen/copyright" "$(dirname "$0")/../../LICENSE" ||
  fail "the copyright file does not state LICENSE in Debian's machine-readable format"
changelog=$root/usr/share/doc/texturen/changelog.Debian.gz
expect "changelog's gzip time stamp" "00000000" "$(od -A n -t x1 -j 4 -N 4 "$changelog" | tr -d ' ')"
expect "changelog's version" "texturen ($version) " "$(zcat "$changelog" | head -n 1 | grep -o '^texturen ([^)]*) ')"

# The programs from the unpacked root.
expect "tgatool --version" "tgatool (texturen) $upstream" "$("$root/usr/bin/tgatool" --version)"
"$root/usr/bin/tgatool" info "$root/usr/share/texturen/textur.tga" >"$work/info" ||
  fail "the packaged default texture is not one the viewer takes: $(cat "$work/info")"
# Without a textur.tga the viewer ends at once, before it needs a display.
mkdir "$work/empty"
status=0
(cd "$work/empty" && env -u DISPLAY "$root/usr/bin/texturen") || status=$?
expect "texturen's exit status without a texture" 255 "$status"
# tgatool show finds the viewer beside it, and saves its frame without a display.
if command -v Xvfb >/dev/null; then
  env -u DISPLAY -u TEXTUREN_VIEWER "$root/usr/bin/tgatool" show --png "$work/frame.png" \
    "$root/usr/share/texturen/textur.tga" || fail "tgatool show --png of the packaged viewer failed"
  expect "show's frame" "PNG image data, 800 x 600, 8-bit/color RGB, non-interlaced" \
    "$(file -b "$work/frame.png")"
fi

# The manual pages: rendered without a warning, with the sections a reader
# looks for, and this version at their foot.
for page in texturen tgatool; do
  file=$root/usr/share/man/man1/$page.1.gz
  MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.err" || fail "man -l $page: $(cat "$work/$page.err")"
  [ ! -s "$work/$page.err" ] || fail "man --warnings on $page(1): $(cat "$work/$page.err")"
  case $page in
    texturen) list="NAME SYNOPSIS DESCRIPTION OPTIONS KEYS EXIT_STATUS ENVIRONMENT FILES EXAMPLES SEE_ALSO" ;;
    tgatool) list="NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS EXIT_STATUS ENVIRONMENT FILES EXAMPLES SEE_ALSO" ;;
  esac
  expect "sections of $page(1)" "$list" "$(grep -E '^[A-Z][A-Z ]+$' "$work/$page.txt" | tr ' ' _ | tr '\n' ' ' | sed 's/ $//')"
  grep -q "^texturen $upstream " "$work/$page.txt" || fail "$page(1) does not carry version $upstream"
done
# The window's title stays whole at 80 columns: a quotation mark left at the end
# of a line, hyphenated, told a reader to look for a title "-Texturen".
grep -Eq '("|“)Texturen("|”)' "$work/texturen.txt" || fail "texturen(1) breaks the window's title across lines"

# Other projects, in C and C++, against the packaged libraries, found where the
# package puts them: with find_package, and with pkg-config, its prefix moved to
# the unpacked root, whose texturen brings no OpenGL and texturen-screenshot does.
consumer_with_find_package "$root/usr" "$upstream" "$root/$lib/cmake/texturen"
flags=$(PKG_CONFIG_PATH=$root/$lib/pkgconfig pkg-config --define-variable=prefix="$root/usr" --cflags --libs texturen)
consumer_with_pkg_config "$flags"
readme_example "$flags" "$root/usr/share/texturen/textur.tga"
pc_flags=$(PKG_CONFIG_PATH=$root/$lib/pkgconfig pkg-config --define-variable=prefix="$root/usr" --libs texturen)
expect "pkg-config --libs texturen" "-L$root/$lib -ltexturen -lstdc++ -lm" "$(echo $pc_flags)"
pc_flags=$(PKG_CONFIG_PATH=$root/$lib/pkgconfig pkg-config --define-variable=prefix="$root/usr" --libs texturen-screenshot)
expect "pkg-config --libs texturen-screenshot" "-L$root/$lib -ltexturen-screenshot -ltexturen -lstdc++ -lm -lGL" "$(echo $pc_flags)"

echo "package $(basename "$deb"): fields, files, programs, manual pages and library as expected"

# lintian's tags, all shown; an error fails.
lintian_status=0
lintian --display-info --pedantic "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -E '^[EWIPX]:' "$work/lintian" | sed 's/^/lintian: /' || true
[ $lintian_status -eq 0 ] || fail "lintian reports an error: $(cat "$work/lintian")"
# The licence as Debian reads it: not even a warning about the copyright file.
! grep -E '^[EW]:.*copyright' "$work/lintian" || fail "lintian warns about the copyright file"

# The packages built beside this one, each with its test.
loader_deb=$(dirname "$deb")/texturen-gdk-pixbuf-loader_${version}_$(field Architecture).deb
if [ -e "$loader_deb" ]; then
  "$(dirname "$0")/test_package_gdk_pixbuf.sh" "$deb" "$loader_deb"
fi
