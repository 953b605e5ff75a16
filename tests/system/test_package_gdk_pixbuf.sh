#!/usr/bin/env bash
# The gdk-pixbuf loader's Debian package (scripts/package makes it beside
# texturen's): its fields, files and maintainer scripts; its module unpacked and
# read through by gdk-pixbuf's own tools; lintian's verdict; installed and
# removed in a root of its own beside a stand-in for shared-mime-info, whose
# trigger makes the package's MIME rules count and uncount. Then, as root and
# where neither package is installed, installed for real with dpkg and removed
# again: installed, gdk-pixbuf reads TGA files through texturen by file, by MIME
# type and in the thumbnailer, the stock module diverted; removed, the stock
# module and its cache entry are back. TEXTUREN_PACKAGE_INSTALL=0 leaves the
# real install out.
#
#     tests/system/test_package_gdk_pixbuf.sh texturen_V_A.deb texturen-gdk-pixbuf-loader_V_A.deb
set -euo pipefail

. "$(dirname "$0")/install_checks.sh"

main_deb=$(realpath "$1")
deb=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/texturen-gdk-pixbuf-package.XXXXXX")
installed=""
cleanup() {
  [ -z "$installed" ] || dpkg --purge texturen-gdk-pixbuf-loader texturen >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
package=texturen-gdk-pixbuf-loader
expect "package name" $package "$(field Package)"
expect "file name" "${package}_${version}_$(field Architecture).deb" "$(basename "$deb")"
depends=$(field Depends)
for dependency in "texturen (= $version)" 'libgdk-pixbuf-2.0-0 (>= ' 'libglib2.0-0 (>= ' 'libc6 (>= '; do
  [[ $depends == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done
[ -n "$(field Description | sed -n 2p)" ] || fail "no long description"
[[ $(field Description | head -n 1) == *gdk-pixbuf* ]] || fail "the synopsis does not name gdk-pixbuf: $(field Description | head -n 1)"

moduledir=$(pkg-config --variable gdk_pixbuf_moduledir gdk-pixbuf-2.0)
module=$moduledir/libpixbufloader-tga.so
query_loaders=$(pkg-config --variable gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
cache=$(pkg-config --variable gdk_pixbuf_cache_file gdk-pixbuf-2.0)
expected="-rw-r--r-- root/root ${module#/}
-rw-r--r-- root/root usr/share/doc/$package/changelog.Debian.gz
-rw-r--r-- root/root usr/share/doc/$package/copyright
-rw-r--r-- root/root usr/share/mime/packages/texturen-tga.xml"
expect "files" "$expected" "$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $1, $2, $6 }' | LC_ALL=C sort -k 3)"

# The maintainer scripts that divert the stock module and give it back.
dpkg-deb --control "$deb" "$work/control"
for script in preinst postinst postrm; do
  expect "mode of $script" "-rwxr-xr-x" "$(stat -c %A "$work/control/$script")"
  sh -n "$work/control/$script" || fail "$script is not a valid shell script"
done
for script in preinst:--add postrm:--remove; do
  words=$(tr -d '\\\n' <"$work/control/${script%:*}" | tr -s ' ')
  [[ $words == *"--divert $module.texturen-diverted ${script#*:} $module"* ]] ||
    fail "${script%:*} does not divert the stock module ($script)"
done

root=$work/root
dpkg-deb --extract "$deb" "$root"
! readelf -S -W "$root$module" | grep -E '\.debug_|\.symtab|\.comment' >/dev/null || fail "the module is not stripped"
expect "the module's exports" "fill_info fill_vtable" \
  "$(nm -D --defined-only "$root$module" | awk '{ print $3 }' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"

# The unpacked module read through by gdk-pixbuf, with a cache that holds it alone.
dpkg-deb --extract "$main_deb" "$work/main"
picture=$work/main/usr/share/texturen/textur.tga
"$query_loaders" "$root$module" >"$work/loaders.cache"
grep -q '"TGA (texturen)"' "$work/loaders.cache" || fail "gdk-pixbuf-query-loaders does not take the module: $(cat "$work/loaders.cache")"

# which_readers: what reads the picture by file, by MIME type, and the
# thumbnail's size, a line each, with the loaders cache in force.
which_readers() {
  /usr/bin/python3 - "$picture" <<'PY'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
path = sys.argv[1]
print(GdkPixbuf.Pixbuf.get_file_info(path)[0].get_description())
loader = GdkPixbuf.PixbufLoader.new_with_mime_type("image/x-tga")
loader.write(open(path, "rb").read())
loader.close()
print(loader.get_format().get_description(), loader.get_pixbuf().get_width(), loader.get_pixbuf().get_height())
PY
  gdk-pixbuf-thumbnailer -s 256 "$picture" "$work/thumb.png"
  /usr/bin/python3 -c 'import sys; from PIL import Image; print("thumbnail %d x %d" % Image.open(sys.argv[1]).size)' "$work/thumb.png"
}
expect "readers of the unpacked module" "TGA (texturen)
TGA (texturen) 512 512
thumbnail 256 x 256" "$(GDK_PIXBUF_MODULE_FILE=$work/loaders.cache which_readers)"

lintian_status=0
lintian --display-info --pedantic "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -E '^[EWIPX]:' "$work/lintian" | sed 's/^/lintian: /' || true
[ $lintian_status -eq 0 ] || fail "lintian reports an error: $(cat "$work/lintian")"
echo "package $(basename "$deb"): fields, files, scripts and module as expected"

# Installed and removed in a root and a package database of the test's own (dpkg
# --instdir, --admindir), beside a stand-in for shared-mime-info with Debian's
# file trigger on the rules' folder, whose postinst builds the root's MIME
# database from this machine's stock rules and the root's others, as Debian's
# does: the package's rules are in force for GIO while it is installed, and
# gone when it is removed.
mime_root=$work/mime-root
mime_admin=$work/mime-admin
mkdir -p "$mime_root" "$mime_admin/info" "$mime_admin/updates" "$mime_admin/triggers"
touch "$mime_admin/status" "$mime_admin/available"
in_mime_root() {
  dpkg --instdir="$mime_root" --admindir="$mime_admin" --force-not-root --force-script-chrootless --force-depends \
    "$@" >"$work/dpkg-root.log" 2>&1 || fail "dpkg $*: $(cat "$work/dpkg-root.log")"
}
stand_in=$work/shared-mime-info
mkdir -p "$stand_in/DEBIAN" "$stand_in/usr/share/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$stand_in/usr/share/mime/packages/"
printf 'Package: shared-mime-info\nVersion: 1\nArchitecture: all\nMaintainer: tests <t@example.org>\nDescription: stand-in\n' \
  >"$stand_in/DEBIAN/control"
echo 'interest-noawait /usr/share/mime/packages' >"$stand_in/DEBIAN/triggers"
printf '#!/bin/sh\necho "$1" >>"$DPKG_ROOT/mime-runs"\nupdate-mime-database "$DPKG_ROOT/usr/share/mime"\n' \
  >"$stand_in/DEBIAN/postinst"
chmod 755 "$stand_in/DEBIAN/postinst"
dpkg-deb --root-owner-group -b "$stand_in" "$work/shared-mime-info.deb" >/dev/null
in_mime_root -i "$work/shared-mime-info.deb"
# A 15-bit TGA file, which begins as a cursor's directory does, and a cursor: the
# types GIO gives copies named without a suffix, by their content alone.
/usr/bin/python3 "$(dirname "$0")/desktop_pictures.py" "$work/pictures" "$work/main/usr/bin/tgatool"
content_types() {
  local file
  for file in hand-15.tga cursor.cur; do
    cp "$work/pictures/$file" "$work/unnamed"
    XDG_DATA_DIRS=$mime_root/usr/share XDG_DATA_HOME=$work/no-home gio info -a standard::content-type "$work/unnamed" |
      sed -n 's/^ *standard::content-type: //p'
  done
}
expect "types by the stock rules" "image/x-win-bitmap
image/x-win-bitmap" "$(content_types)"
: >"$mime_root/mime-runs"
in_mime_root -i "$main_deb" "$deb"
expect "the MIME database rebuilt on install" "triggered" "$(cat "$mime_root/mime-runs")"
expect "types with the package installed" "image/x-tga
image/x-win-bitmap" "$(content_types)"
: >"$mime_root/mime-runs"
in_mime_root --remove $package
expect "the MIME database rebuilt on removal" "triggered" "$(cat "$mime_root/mime-runs")"
expect "types with the package removed" "image/x-win-bitmap
image/x-win-bitmap" "$(content_types)"
echo "package $(basename "$deb"): its MIME rules in force while it is installed, by shared-mime-info's trigger"

# Installed for real, and removed again.
if [ "${TEXTUREN_PACKAGE_INSTALL:-1}" = 0 ] || [ "$(id -u)" -ne 0 ]; then
  echo "package $(basename "$deb"): not installed for real (needs root; TEXTUREN_PACKAGE_INSTALL=${TEXTUREN_PACKAGE_INSTALL:-1})"
  exit 0
fi
for name in texturen $package; do
  if dpkg-query -W -f='${Status}' $name 2>/dev/null | grep -q 'installed'; then
    echo "package $(basename "$deb"): not installed for real: $name is installed on this machine already"
    exit 0
  fi
done
[ -f "$module" ] || fail "no stock TGA module at $module to divert (is libgdk-pixbuf-2.0-0 installed?)"
stock_sum=$(md5sum <"$module")
# dpkg runs: one at a time, waiting a while for a dpkg of someone else.
dpkg_run() {
  local tries=0
  until dpkg "$@" >"$work/dpkg.log" 2>&1; do
    grep -q 'lock' "$work/dpkg.log" && [ $((tries += 1)) -lt 60 ] || fail "dpkg $*: $(cat "$work/dpkg.log")"
    sleep 2
  done
}
installed=yes
dpkg_run -i "$main_deb" "$deb"
expect "diverted by" $package "$(dpkg-divert --listpackage "$module")"
expect "the stock module, moved aside" "$stock_sum" "$(md5sum <"$module.texturen-diverted")"
cmp -s "$module" "$root$module" || fail "the installed module is not the package's"
expect "TGA modules in the loaders cache" "\"$module\"" "$(grep -B1 '^"tga" ' "$cache" | head -n 1)"
grep -q '"TGA (texturen)"' "$cache" || fail "the loaders cache does not name texturen's module"
# the_system_readers: which_readers with the system's loaders cache.
the_system_readers() {
  env -u GDK_PIXBUF_MODULE_FILE -u GDK_PIXBUF_MODULEDIR bash -c "$(declare -f which_readers); picture=$picture work=$work which_readers"
}
expect "readers installed" "TGA (texturen)
TGA (texturen) 512 512
thumbnail 256 x 256" "$(the_system_readers)"

dpkg_run --purge $package texturen
installed=""
expect "diversions of $module" "" "$(dpkg-divert --listpackage "$module")"
[ ! -e "$module.texturen-diverted" ] || fail "the stock module is still moved aside"
expect "the stock module, back" "$stock_sum" "$(md5sum <"$module")"
grep -q '"Targa"' "$cache" || fail "the loaders cache does not name the stock TGA module again"
! grep -q 'texturen' "$cache" || fail "the loaders cache still names texturen's module"
expect "readers after removal" "Targa
Targa 512 512
thumbnail 256 x 256" "$(the_system_readers)"
echo "package $(basename "$deb"): installed, gdk-pixbuf reads through texturen; removed, the stock module is back"
