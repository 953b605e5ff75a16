# Shared by the project's scripts: packages, builds, textures from pictures, a private
# X server and frames captured from it. Sourced, not run.

# Every Debian package that building, running, testing, benchmarking, fuzzing,
# checking the format and the static analysis (scripts/check-format, scripts/tidy)
# and packaging need, and the font of the README gallery's labels (scripts/gallery).
# One list, so that a fresh machine gets all of it.
TEXTUREN_PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libbenchmark-dev libstb-dev
  libglut-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  libpng-dev libjpeg62-turbo-dev libwebp-dev libexif-dev
  xvfb xdotool x11-utils libx11-dev
  imagemagick netpbm python3 python3-pil fonts-dejavu-core
  clang libclang-rt-dev clang-format clang-tidy
  dpkg-dev file lintian man-db strace
  googletest g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user
)

TEXTUREN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The messages below name the script that prints them ("scripts/run: ...") when
# it sets TEXTUREN_SCRIPT before sourcing this file.
TEXTUREN_SAYS=${TEXTUREN_SCRIPT:+$TEXTUREN_SCRIPT: }

# Installs what is missing when run as root; otherwise names it and fails.
ensure_packages() {
  local missing=() package
  for package in "${TEXTUREN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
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

# The longer side, in pixels, of a texture made from a picture: a camera's 24
# megapixels cost memory and start-up time and show no more on a teapot.
TEXTUREN_TEXTURE_SIDE=1024

# make_texture PICTURE OUT: writes OUT, a TGA file the viewer takes, from PICTURE:
# a TGA file of any kind, or anything ImageMagick reads (PNG, JPEG, ...), at most
# TEXTUREN_TEXTURE_SIDE pixels on its longer side. Uses the tgatool of
# build/plain, or $TEXTUREN_TGATOOL. Says why and fails when it cannot.
#
# ImageMagick 6 reads and writes TGA rows in the wrong order (top first, declared
# bottom first), so it never touches a TGA file here: TGA files go through
# tgatool, ImageMagick hands on unambiguous PPM, and netpbm's pamtotga (which
# declares the order it writes) makes the TGA file of that.
make_texture() {
  local picture=$1 out=$2 tgatool=${TEXTUREN_TGATOOL:-$TEXTUREN_ROOT/build/plain/tools/tgatool}
  local side=$TEXTUREN_TEXTURE_SIDE scratch width height status=0
  scratch=$(mktemp -d) || return 1
  case ${picture,,} in
    *.tga)
      "$tgatool" copy "$picture" "$scratch/copy.tga" || status=1
      if [ $status -eq 0 ]; then
        read -r width height < <(od -An -tu2 -j12 -N4 "$scratch/copy.tga")
        if [ "$width" -le "$side" ] && [ "$height" -le "$side" ]; then
          mv "$scratch/copy.tga" "$out" || status=1
          rm -rf "$scratch"
          return $status
        fi
        /usr/bin/tgatoppm "$scratch/copy.tga" >"$scratch/picture.ppm" || status=1
        picture=$scratch/picture.ppm
      fi
      ;;
  esac
  # [0]: the first frame of an animation or the first page of a document.
  # Transparent parts become white, as most viewers show them.
  [ $status -eq 0 ] && { /usr/bin/convert "$picture[0]" -auto-orient -resize "${side}x${side}>" \
      -background white -alpha remove -alpha off -depth 8 "ppm:$scratch/texture.ppm" || status=1; }
  [ $status -eq 0 ] && { /usr/bin/pamtotga -rgb -norle <"$scratch/texture.ppm" >"$scratch/texture.tga" || status=1; }
  [ $status -eq 0 ] && { "$tgatool" copy "$scratch/texture.tga" "$out" || status=1; }
  rm -rf "$scratch"
  [ $status -eq 0 ] || echo "${TEXTUREN_SAYS}cannot make a texture of $picture" >&2
  return $status
}

# reflect_texture photo|panorama PICTURE OUT: writes OUT, the sphere map in which
# the teapot shows PICTURE (as make_texture reads it) reflected: a photo behind
# the camera, or an equirectangular panorama all round (tgatool reflect). The
# picture is read at up to 4096 pixels on its longer side, as much as a
# panorama's map can use.
reflect_texture() {
  local mode=$1 picture=$2 out=$3 tgatool=${TEXTUREN_TGATOOL:-$TEXTUREN_ROOT/build/plain/tools/tgatool}
  local scratch status=0 option=()
  [ "$mode" = panorama ] && option=(--panorama)
  scratch=$(mktemp -d) || return 1
  TEXTUREN_TEXTURE_SIDE=4096 make_texture "$picture" "$scratch/picture.tga" || status=1
  [ $status -eq 0 ] && { "$tgatool" reflect "${option[@]}" "$scratch/picture.tga" "$out" || status=1; }
  rm -rf "$scratch"
  return $status
}

# capture_frame VIEWER DIR PNG: runs VIEWER in DIR, which holds textur.tga, on
# $DISPLAY (an Xvfb of start_xvfb), saves its window as PNG once the first frame
# is drawn, and ends it. When the viewer ends before any window, returns its exit
# status (255: it could not use the texture).
capture_frame() {
  local viewer=$1 dir=$2 png=$3 viewer_pid window= status=0
  (cd "$dir" && exec "$viewer") &
  viewer_pid=$!
  # Waits for the window while the viewer lives: a refused texture ends it first.
  for _ in $(seq 200); do
    window=$(xdotool search --name '^Texturen$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    wait "$viewer_pid" || status=$?
    [ $status -ne 0 ] || status=1
    return $status
  fi
  # The first frame comes just after the window: take a capture that is not black
  # and that the next one repeats (or the last one, for a picture that is all black).
  local capture=$dir/frame.ppm previous=$dir/previous.ppm
  for _ in $(seq 50); do
    /usr/bin/import -window "$window" -depth 8 "ppm:$capture"
    if [ "$(/usr/bin/convert "$capture" -format '%[max]' info:)" != 0 ] && cmp -s "$capture" "$previous"; then
      break
    fi
    mv "$capture" "$previous"
    sleep 0.1
  done
  [ -f "$capture" ] || mv "$previous" "$capture"
  /usr/bin/convert "$capture" "$png"
  rm -f "$capture" "$previous"
  kill "$viewer_pid" 2>/dev/null
  wait "$viewer_pid" 2>/dev/null || true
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
