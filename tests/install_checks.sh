# What the install and package tests share: failing with a message, comparing,
# and building and running tests/consumer. Sourced, not run; the sourcing script
# sets `work` to its scratch directory.

CONSUMER_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/consumer" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect WHAT EXPECTED ACTUAL
expect() {
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# run_consumer PROGRAM: in a directory of its own, where it writes its picture.
run_consumer() {
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && "$1") || fail "$1 failed"
  [ -s "$dir/consumer.tga" ] || fail "$1 wrote no picture"
}

# expect_no_gl PROGRAM: neither PROGRAM nor any library it loads is OpenGL's: a
# program that only reads and writes files links no GL, directly (readelf) or
# through a shared libtexturen (ldd).
expect_no_gl() {
  local needed loaded
  needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  loaded=$(ldd "$1") || fail "ldd $1: $loaded"
  ! grep -q 'not found' <<<"$loaded" || fail "ldd $1 finds not every library: $loaded"
  ! grep -qE 'lib(GL|GLX|OpenGL)\.so' <<<"$needed$loaded" || fail "$1 links OpenGL: needs $needed; loads $loaded"
}

# run_screenshot_consumer PROGRAM: runs the screenshot consumer, which opens a
# window, on $DISPLAY or a private Xvfb, and checks that it loads OpenGL.
run_screenshot_consumer() {
  local dir
  ldd "$1" | grep -qE 'lib(GL|OpenGL)\.so' || fail "$1 does not load OpenGL"
  dir=$(mktemp -d "$work/screenshot.XXXXXX")
  if [ -n "${DISPLAY:-}" ]; then
    (cd "$dir" && "$1") || fail "$1 failed"
  else
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" "$1") || fail "$1 failed"
  fi
  [ "$(stat -c %s "$dir/screenshot0.tga")" = 42 ] || fail "$1 wrote no 3 x 2 screenshot"
}

# consumer_with_find_package PREFIX VERSION CONFIG_DIR: builds the consumers with
# CMAKE_PREFIX_PATH=PREFIX, checks that find_package took texturen VERSION from
# CONFIG_DIR, that the reading consumer links no OpenGL, and runs both.
consumer_with_find_package() {
  cmake -S "$CONSUMER_SOURCE" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$1" >"$work/cmake.log" ||
    fail "configuring the consumer with find_package: $(cat "$work/cmake.log")"
  grep -q -- "-- texturen $2\$" "$work/cmake.log" || fail "find_package gave another version: $(cat "$work/cmake.log")"
  expect "texturen_DIR" "texturen_DIR:PATH=$3" "$(grep '^texturen_DIR:' "$work/cmake/CMakeCache.txt")"
  cmake --build "$work/cmake" >"$work/build.log" 2>&1 ||
    fail "building the consumer with CMake: $(cat "$work/build.log")"
  expect_no_gl "$work/cmake/consumer"
  run_consumer "$work/cmake/consumer"
  run_screenshot_consumer "$work/cmake/screenshot_consumer"
  echo "find_package: the consumer builds and runs against $1 without OpenGL; the screenshot consumer with it"
}
