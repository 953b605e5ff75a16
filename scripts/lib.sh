# Shared by the project's scripts: packages, builds and a private X server.
# Sourced, not run.

# Every Debian package that building, running, testing, benchmarking and fuzzing
# need. One list, so that a fresh machine gets all of it.
TEXTUREN_PACKAGES=(
  g++ cmake make pkg-config
  libgtest-dev libbenchmark-dev libstb-dev
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  xvfb xdotool x11-utils
  imagemagick netpbm python3 python3-pil
  clang libclang-rt-14-dev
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
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
  trap 'kill "$TEXTUREN_XVFB_PID" 2>/dev/null' EXIT
}
