# What the install and package tests share: failing with a message, comparing,
# and building and running the consumers of tests/system/consumer/, another project's C
# program (consumer.c) and C++ program (cpp/consumer.cpp). Sourced, not run; the
# sourcing script sets `work` to its scratch directory.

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

# on_private_display COMMAND...: runs COMMAND on an Xvfb of its own. The server
# names its display itself (-displayfd), so that tests running side by side
# never race for one number as xvfb-run -a can.
on_private_display() {
  local fifo display server status=0
  fifo=$(mktemp -u "$work/xvfb.XXXXXX") && mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  server=$!
  read -r display <"$fifo" || fail "Xvfb did not start"
  rm -f "$fifo"
  DISPLAY=":$display" "$@" || status=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null || true
  return $status
}

# run_screenshot_consumer PROGRAM: runs the screenshot consumer, which opens a
# window, on $DISPLAY or a private Xvfb, and checks that it loads OpenGL.
run_screenshot_consumer() {
  local dir
  # grep reads to the end (no -q): under pipefail, a grep that stops at its match
  # would fail the pipeline whenever the other side is still writing (SIGPIPE).
  ldd "$1" | grep -E 'lib(GL|OpenGL)\.so' >/dev/null || fail "$1 does not load OpenGL"
  dir=$(mktemp -d "$work/screenshot.XXXXXX")
  if [ -n "${DISPLAY:-}" ]; then
    (cd "$dir" && "$1") || fail "$1 failed"
  else
    (cd "$dir" && on_private_display "$1") || fail "$1 failed"
  fi
  [ "$(stat -c %s "$dir/screenshot0.tga")" = 42 ] || fail "$1 wrote no 3 x 2 screenshot"
}

# The C consumer's warnings: a user's strict C11 build, which the header must pass.
CONSUMER_C_FLAGS="-std=c11 -Wall -Wextra -Wpedantic -Werror"

# consumer_with_find_package PREFIX VERSION CONFIG_DIR: builds both consumers with
# CMAKE_PREFIX_PATH=PREFIX, checks that find_package took texturen VERSION from
# CONFIG_DIR and that the reading consumers link no OpenGL, and runs them and the
# C++ project's screenshot consumer.
consumer_with_find_package() {
  local language source
  for language in c cpp; do
    source=$CONSUMER_SOURCE
    [ $language = c ] || source=$CONSUMER_SOURCE/$language
    cmake -S "$source" -B "$work/cmake-$language" -DCMAKE_PREFIX_PATH="$1" >"$work/cmake.log" ||
      fail "configuring the $language consumer with find_package: $(cat "$work/cmake.log")"
    grep -q -- "-- texturen $2\$" "$work/cmake.log" || fail "find_package gave another version: $(cat "$work/cmake.log")"
    expect "texturen_DIR" "texturen_DIR:PATH=$3" "$(grep '^texturen_DIR:' "$work/cmake-$language/CMakeCache.txt")"
    cmake --build "$work/cmake-$language" >"$work/build.log" 2>&1 ||
      fail "building the $language consumer with CMake: $(cat "$work/build.log")"
    expect_no_gl "$work/cmake-$language/consumer"
    run_consumer "$work/cmake-$language/consumer"
  done
  run_screenshot_consumer "$work/cmake-cpp/screenshot_consumer"
  echo "find_package: the C and C++ consumers build and run against $1 without OpenGL; the screenshot consumer with it"
}

# consumer_with_pkg_config FLAGS [LIBRARY_DIR]: builds the C consumer with gcc and
# the C++ one with c++, each with FLAGS (what pkg-config --cflags --libs gave) and
# nothing else, and runs them; LIBRARY_DIR, for a shared library outside the
# loader's path.
consumer_with_pkg_config() {
  local flags=$1
  # shellcheck disable=SC2086 # the flags are words
  gcc $CONSUMER_C_FLAGS -o "$work/consumer-c" "$CONSUMER_SOURCE/consumer.c" $flags ||
    fail "building the C consumer with: gcc $CONSUMER_C_FLAGS ... $flags"
  # shellcheck disable=SC2086
  ${CXX:-c++} -o "$work/consumer-cpp" "$CONSUMER_SOURCE/cpp/consumer.cpp" $flags ||
    fail "building the C++ consumer with: $flags"
  local program
  for program in "$work/consumer-c" "$work/consumer-cpp"; do
    if [ -n "${2:-}" ]; then
      LD_LIBRARY_PATH=$2 expect_no_gl "$program"
    else
      expect_no_gl "$program"
    fi
    if [ -n "${2:-}" ]; then
      LD_LIBRARY_PATH=$2 run_consumer "$program"
    else
      run_consumer "$program"
    fi
  done
  echo "pkg-config: the C and C++ consumers build and run with $flags"
}

# readme_example FLAGS TEXTURE [LIBRARY_DIR]: the README's C program (its first
# "```c" block), word for word, built with gcc and FLAGS as a user builds it, and
# run on TEXTURE, whose size and depth it must print.
readme_example() {
  local flags=$1 texture=$2 width height depth printed
  sed -n '/^```c$/,/^```$/{/^```/d;p}' "$CONSUMER_SOURCE/../../../README.md" | awk 'NR == 1, /^}$/' >"$work/example.c"
  [ -s "$work/example.c" ] || fail "the README shows no C program"
  # shellcheck disable=SC2086
  gcc $CONSUMER_C_FLAGS -o "$work/example" "$work/example.c" $flags || fail "building the README's C program"
  LD_LIBRARY_PATH=${3:-} expect_no_gl "$work/example"
  read -r width height < <(od -An -tu2 -j12 -N4 "$texture")
  depth=$(od -An -tu1 -j16 -N1 "$texture" | tr -d ' ')
  printed=$(LD_LIBRARY_PATH=${3:-} "$work/example" "$texture") || fail "the README's C program refused $texture: $printed"
  expect "the README's C program" "$width x $height, $depth bits" "$printed"
  echo "README: its C program builds and prints: $printed"
}
