# Shared by the project's scripts: packages, builds and a private X server.
# Sourced, not run.

# Every Debian package that building, running, testing, benchmarking and fuzzing
# need. One list, so that a fresh machine gets all of it.
TEXTUREN_PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libbenchmark-dev libstb-dev
  libglut-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  xvfb xdotool x11-utils libx11-dev
  imagemagick netpbm python3 python3-pil
  clang libclang-rt-dev
)

TEXTUREN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs what is missing when run as root; otherwise names it and fails.
ensure_packages() {
  local missing=() package
  for package in "${TEXTUREN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# build DIR [cmake options...]: configures and builds the whole project in DIR.
build() {
  local dir=$1
  shift
  cmake -S "$TEXTUREN_ROOT" -B "$dir" -DTEXTUREN_WERROR=ON "$@" >/dev/null &&
    cmake --build "$dir" -j "$(nproc)"
}

# Starts a private Xvfb and exports its DISPLAY; stopped when the script exits.
start_xvfb() {
  local fifo display
  fifo=$(mktemp -u) && mkfifo "$fifo"
  # -noreset: by default the server resets when its last client leaves, and turns
  # away a client that connects just then (one test starting as another ends).
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  TEXTUREN_XVFB_PID=$!
  if ! read -r display <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start (is the xvfb package installed?)" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$display"
  trap 'kill "$TEXTUREN_XVFB_PID" 2>/dev/null' EXIT
}

# The libFuzzer targets, built with clang in build/fuzz.
TEXTUREN_FUZZ_DIR=$TEXTUREN_ROOT/build/fuzz
TEXTUREN_FUZZ_TARGETS=(read write decode)

build_fuzzers() {
  cmake -S "$TEXTUREN_ROOT" -B "$TEXTUREN_FUZZ_DIR" -DTEXTUREN_WERROR=ON -DTEXTUREN_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null &&
    cmake --build "$TEXTUREN_FUZZ_DIR" --target fuzzers -j "$(nproc)" >/dev/null
}

# fuzz_all SECONDS: runs every target for SECONDS, side by side, from its seed
# corpus and what earlier runs added (build/fuzz/corpus/TARGET). Prints one line
# a target; a failing input is kept in build/fuzz/crashes/ and the log's tail is
# shown. Any allocation above 64 MiB counts as a failure: no input is that big, so
# no input may make the module reserve that much.
fuzz_all() {
  local seconds=$1 target pids=() status=0
  mkdir -p "$TEXTUREN_FUZZ_DIR/crashes" "$TEXTUREN_FUZZ_DIR/logs"
  for target in "${TEXTUREN_FUZZ_TARGETS[@]}"; do
    mkdir -p "$TEXTUREN_FUZZ_DIR/corpus/$target"
    "$TEXTUREN_FUZZ_DIR/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -malloc_limit_mb=64 -dict="$TEXTUREN_ROOT/fuzz/tga.dict" -print_final_stats=1 \
      -artifact_prefix="$TEXTUREN_FUZZ_DIR/crashes/$target-" \
      "$TEXTUREN_FUZZ_DIR/corpus/$target" "$TEXTUREN_FUZZ_DIR/fuzz-seeds/$target" \
      >"$TEXTUREN_FUZZ_DIR/logs/$target.log" 2>&1 &
    pids+=($!)
  done
  local i log
  for i in "${!TEXTUREN_FUZZ_TARGETS[@]}"; do
    target=${TEXTUREN_FUZZ_TARGETS[$i]}
    log=$TEXTUREN_FUZZ_DIR/logs/$target.log
    if wait "${pids[$i]}"; then
      awk -v t="fuzz_$target" '
        /^#[0-9]+.*cov:/ { for (i = 1; i <= NF; i++) { if ($i == "cov:") cov = $(i + 1); if ($i == "corp:") corp = $(i + 1) } }
        /number_of_executed_units/ { runs = $2 }
        /average_exec_per_sec/ { rate = $2 }
        END { printf "%s: %s runs (%s/s), %s coverage edges, corpus %s, no failure\n", t, runs, rate, cov, corp }' "$log"
    else
      echo "fuzz_$target: FAILED; input kept in $TEXTUREN_FUZZ_DIR/crashes/, log $log:"
      tail -n 40 "$log"
      status=1
    fi
  done
  return $status
}
