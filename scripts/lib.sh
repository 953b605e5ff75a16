# Shared by the project's scripts: packages, builds, a private X server and the
# fuzz targets. Sourced, not run.

# The Debian packages the project needs, in two lists.
#
# What scripts/run needs to build and run the viewer and tgatool: the compiler,
# OpenGL and freeglut, the libraries of the pictures tgatool reads and writes,
# libX11 and Xvfb, on which 'tgatool show --png' runs the viewer and reads its
# frame. Nothing for the tests, and no compiler for another processor.
TEXTUREN_RUN_PACKAGES=(
  g++ cmake make pkg-config
  libglut-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  libpng-dev libjpeg62-turbo-dev libwebp-dev libexif-dev
  libx11-dev xvfb
)
# And what testing, benchmarking, fuzzing, checking the format and the static
# analysis (scripts/check-format, scripts/tidy), packaging, the builds for other
# processors (scripts/cross-test), the README gallery (scripts/gallery, its
# labels' font) and the npm package and its page (scripts/web: wasm32's linker,
# C library, C++ library and compiler runtime, and the browser its tests drive)
# need beside it. Node.js and npm are the machine's own (scripts/web checks
# that they are there).
TEXTUREN_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev libstb-dev
  xdotool x11-utils
  imagemagick netpbm python3 python3-pil fonts-dejavu-core
  clang libclang-rt-dev clang-format clang-tidy
  dpkg-dev file lintian man-db strace
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin gir1.2-gdkpixbuf-2.0 python3-gi shared-mime-info libglib2.0-bin
  googletest g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user
  qtbase5-dev qt6-base-dev qt5-image-formats-plugins qt6-image-formats-plugins kimageformat-plugins
  lld wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 chromium
)
TEXTUREN_PACKAGES=("${TEXTUREN_RUN_PACKAGES[@]}" "${TEXTUREN_TEST_PACKAGES[@]}")

TEXTUREN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The messages below name the script that prints them ("scripts/run: ...") when
# it sets TEXTUREN_SCRIPT before sourcing this file.
TEXTUREN_SAYS=${TEXTUREN_SCRIPT:+$TEXTUREN_SCRIPT: }

package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'
}

# ensure_packages [PACKAGE...]: installs those of the packages (by default all of
# TEXTUREN_PACKAGES) that are missing, when run as root; otherwise names them and
# fails.
ensure_packages() {
  local missing=() package
  [ $# -gt 0 ] || set -- "${TEXTUREN_PACKAGES[@]}"
  for package in "$@"; do
    package_installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "${TEXTUREN_SAYS}Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "${TEXTUREN_SAYS}Missing packages: ${missing[*]}" >&2
    echo "${TEXTUREN_SAYS}Install them with: sudo apt-get install ${missing[*]}" >&2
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
    echo "${TEXTUREN_SAYS}Xvfb did not start (is the xvfb package installed?)" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$display"
  trap 'kill "$TEXTUREN_XVFB_PID" 2>/dev/null' EXIT
}

# The libFuzzer targets, built with clang in build/fuzz.
TEXTUREN_FUZZ_DIR=$TEXTUREN_ROOT/build/fuzz
TEXTUREN_FUZZ_TARGETS=(read write decode encode info pictures)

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
  local seeds
  for target in "${TEXTUREN_FUZZ_TARGETS[@]}"; do
    mkdir -p "$TEXTUREN_FUZZ_DIR/corpus/$target"
    # The query reads what the decoder reads, and starts from the decoder's seeds.
    seeds=$target
    [ "$target" = info ] && seeds=decode
    "$TEXTUREN_FUZZ_DIR/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -malloc_limit_mb=64 -dict="$TEXTUREN_ROOT/fuzz/tga.dict" -print_final_stats=1 \
      -artifact_prefix="$TEXTUREN_FUZZ_DIR/crashes/$target-" \
      "$TEXTUREN_FUZZ_DIR/corpus/$target" "$TEXTUREN_FUZZ_DIR/fuzz-seeds/$seeds" \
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
