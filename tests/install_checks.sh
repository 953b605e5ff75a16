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

# consumer_with_find_package PREFIX VERSION CONFIG_DIR: builds the consumer with
# CMAKE_PREFIX_PATH=PREFIX, checks that find_package took texturen VERSION from
# CONFIG_DIR, and runs it.
consumer_with_find_package() {
  cmake -S "$CONSUMER_SOURCE" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$1" >"$work/cmake.log" ||
    fail "configuring the consumer with find_package: $(cat "$work/cmake.log")"
  grep -q -- "-- texturen $2\$" "$work/cmake.log" || fail "find_package gave another version: $(cat "$work/cmake.log")"
  expect "texturen_DIR" "texturen_DIR:PATH=$3" "$(grep '^texturen_DIR:' "$work/cmake/CMakeCache.txt")"
  cmake --build "$work/cmake" >"$work/build.log" 2>&1 ||
    fail "building the consumer with CMake: $(cat "$work/build.log")"
  run_consumer "$work/cmake/consumer"
  echo "find_package: the consumer builds and runs against $1"
}
