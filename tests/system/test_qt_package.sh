#!/usr/bin/env bash
# The Qt plugin's packages installed and removed as dpkg does it, into a root and
# a package database of the test's own (dpkg --instdir, --admindir), beside
# stand-ins for the stock TGA plugins' packages that hold this machine's stock
# plugins: installed, the stock plugins are moved aside, also one whose package
# comes after, and Qt reads TGA files through this plugin by suffix and by
# content; removed, the stock plugins are back at their names and read again.
# Installed among every other image plugin of this machine, Qt's own content
# detection gives the files real tools write to this plugin, at least as many
# as to the stock plugins, and icons and cursors to Qt's icon plugin
# (test_qt_content.py).
# Then each package's synopsis, and lintian's verdict on each package.
#
#     tests/system/test_qt_package.sh PACKAGE_DIR BUILD_DIR
set -euo pipefail

. "$(dirname "$0")/install_checks.sh"

packages=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/texturen-qt-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
root=$work/root
admin=$work/admin
mkdir -p "$root" "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# The system's libraries are not in the test's database: dependencies are not held.
in_root() { dpkg --instdir="$root" --admindir="$admin" --force-not-root --force-script-chrootless --force-depends "$@" >/dev/null 2>&1; }

# A stand-in for a stock package: its name, and the plugin it holds, copied from
# this machine (or a placeholder where the machine has none).
stand_in() {
  local name=$1 plugin=$2 dir=$work/$1
  mkdir -p "$dir/DEBIAN" "$dir/$(dirname "$plugin")"
  if [ -f "/$plugin" ]; then cp "/$plugin" "$dir/$plugin"; else echo placeholder >"$dir/$plugin"; fi
  printf 'Package: %s\nVersion: 1\nArchitecture: all\nMaintainer: tests <t@example.org>\nDescription: stand-in\n' \
    "$name" >"$dir/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$dir" "$work/$name.deb" >/dev/null
}

# A file only this plugin reads right: colour-mapped, run-length encoded, rows
# right to left (the stock plugins mirror it or refuse it).
picture=$work/picture.tga
/usr/bin/python3 - "$picture" <<'PY'
import struct, sys
w, h = 5, 3
header = struct.pack("<BBBHHBHHHHBB", 0, 1, 9, 0, 4, 24, 0, 0, w, h, 8, 0x10)
colour_map = bytes([0, 0, 255, 0, 255, 0, 255, 0, 0, 40, 80, 120])
pixels = bytes([0x80, 0, 0x00, 1, 0x00, 2, 0x80, 3]) + bytes([0x84, 1]) + bytes([0x05, 0, 1, 2, 3, 0, 2])
open(sys.argv[1], "wb").write(header + colour_map + pixels)
PY

for deb in "$packages"/qt*-image-formats-plugin-texturen_*.deb; do
  package=$(dpkg-deb --field "$deb" Package)
  major=${package:2:1}
  plugins=usr/lib/$multiarch/qt$major/plugins
  reader=$build/tests/unit/qt/qt${major}_reader
  [ -x "$reader" ] || fail "$reader is not built"
  echo "$package"

  rm -rf "${root:?}"/* && : >"$admin/status" && rm -rf "$admin/info"/* "$admin/alternatives" "$admin/diversions"
  stand_in "qt$major-image-formats-plugins" "$plugins/imageformats/libqtga.so"
  stand_in "kimageformat-plugins" "$plugins/imageformats/kimg_tga.so"
  stock_before=$(cat "$root/$plugins/imageformats/libqtga.so" 2>/dev/null || true)
  in_root -i "$work/qt$major-image-formats-plugins.deb"
  in_root -i "$packages"/texturen_*.deb "$deb"
  in_root -i "$work/kimageformat-plugins.deb"  # a stock package installed after the plugin

  for stock in libqtga.so kimg_tga.so; do
    [ ! -e "$root/$plugins/imageformats/$stock" ] || fail "$stock is still where Qt loads it"
    [ -e "$root/$plugins/texturen-diverted/$stock" ] || fail "$stock is not moved aside"
  done
  diversions=$(dpkg-divert --admindir="$admin" --list | grep -c "by $package" || true)
  expect "diversions by $package" 2 "$diversions"
  expect "installed: Qt's view" "texturen: yes
tga: yes
by suffix: tga same
by content: tga same" "$("$reader" "$root/$plugins" "$picture")"

  # Among every other image plugin of this machine's Qt, by Qt's content detection.
  /usr/bin/python3 "$(dirname "$0")/test_qt_content.py" --reader "$reader" --major "$major" \
    --tgatool "$build/tools/tgatool" --plugins "$root/$plugins" || fail "$package: by content among the other plugins"

  in_root --remove "$package"
  for stock in libqtga.so kimg_tga.so; do
    [ -e "$root/$plugins/imageformats/$stock" ] || fail "$stock is not back after removal"
    [ ! -e "$root/$plugins/texturen-diverted/$stock" ] || fail "$stock's diverted name remains"
  done
  [ ! -e "$root/$plugins/imageformats/image-texturen-tga.so" ] || fail "the plugin remains after removal"
  [ ! -e "$root/$plugins/texturen-diverted" ] || fail "the folder of the diverted plugins remains"
  expect "diversions after removal" "" "$(dpkg-divert --admindir="$admin" --list | grep "by $package" || true)"
  view=$("$reader" "$root/$plugins" "$picture" 2>/dev/null)  # the stock plugins' complaints
  expect "removed: the key texturen" "texturen: no" "$(head -n 1 <<<"$view")"
  # A stock plugin claims "tga" again where this machine has one, and reads the
  # file wrong or not at all.
  if [ -f "/$plugins/imageformats/kimg_tga.so" ] || [ -f "/$plugins/imageformats/libqtga.so" ]; then
    grep -qx 'tga: yes' <<<"$view" || fail "removed: no stock plugin claims tga: $view"
    ! grep -qx 'by suffix: tga same' <<<"$view" || fail "removed: a stock plugin reads the file right: $view"
  fi

  synopsis=$(dpkg-deb --field "$deb" Description | head -n 1)
  [[ $synopsis == *"Qt $major"* ]] || fail "$package's synopsis does not name Qt $major: $synopsis"
  lintian_out=$(lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true)
  [ -z "$lintian_out" ] || fail "lintian on $package: $lintian_out"
done
echo "Qt plugin packages: installed and removed, the stock plugins moved aside and back, lintian clean"
