#!/usr/bin/env bash
# The whole viewer as a user runs it, in a private Xvfb, with real windows, key
# events (xdotool) and captured frames.
#
#   viewer_tests.sh hostile TEXTUREN X_CLOSE PRELOAD FILE_OR_DIRECTORY...
#       Each file (each *.tga of a directory), and a few of the largest sizes a
#       file can hold, as "textur.tga": the program either ends at once with status
#       255, or draws a frame and ends with 0 when its window is closed. Never a
#       crash, a sanitizer report or a hang.
#   viewer_tests.sh session TEXTUREN X_CLOSE PRELOAD TEXTURE
#       A session of frames, turns by the arrow keys and resizes, then the window
#       closed: each frame drawn at the window's size, the keys turn the teapot,
#       and the program ends with 0 and, in the sanitizer build, no report.
#
# PRELOAD is the library that keeps the GL driver loaded for the leak
# suppressions (keep_gl_loaded.cpp); X_CLOSE closes a window as a window manager
# would (x_close.cpp).
set -uo pipefail
. "$(dirname "$0")/../scripts/lib.sh"

mode=$1
texturen=$(realpath "$2") x_close=$(realpath "$3") preload=$(realpath "$4")
shift 4
# Under the sanitizer its runtime must be the first library of the process.
asan_runtime=$(ldd "$texturen" | awk '/libasan/ { print $3 }')
viewer_preload="${asan_runtime:+$asan_runtime:}$preload"
viewer_lsan="suppressions=$(cd "$(dirname "$0")" && pwd)/viewer_lsan.supp:print_suppressions=0"
# Seconds that a step may take before it counts as a hang; generous, since the
# sanitizer build on a busy machine is slow.
patience=30

start_xvfb
work=$(mktemp -d)
viewer_pid=
trap '[ -n "$viewer_pid" ] && kill -9 "$viewer_pid" 2>/dev/null; kill "$TEXTUREN_XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# start_viewer DIR: runs the viewer with DIR as its working directory.
start_viewer() {
  (cd "$1" && exec env LD_PRELOAD="$viewer_preload" LSAN_OPTIONS="$viewer_lsan" "$texturen") 2>"$1/stderr" &
  viewer_pid=$!
}

# await_window: prints the viewer's window once it is shown. Returns 1 when the
# program ended first, 2 when neither happened in time.
await_window() {
  local tries id
  for ((tries = 0; tries < patience * 10; tries++)); do
    id=$(xdotool search --onlyvisible --name '^Texturen$' 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$viewer_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 2
}

# capture WINDOW FILE: the window's current contents as a PNG.
capture() {
  import -window "$1" "$2" 2>/dev/null
}

colours() { /usr/bin/convert "$1" -format '%k' info:; }
size_of() { /usr/bin/convert "$1" -format '%wx%h' info:; }
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# await_frame WINDOW FILE [NOT_LIKE]: waits for a drawn frame (more than one
# colour; when NOT_LIKE is given, also different from that frame) and keeps it.
await_frame() {
  local tries
  for ((tries = 0; tries < patience * 4; tries++)); do
    if capture "$1" "$2" && [ "$(colours "$2")" -gt 1 ]; then
      [ $# -lt 3 ] && return 0
      [ "$(differing_pixels "$2" "$3")" != 0 ] && return 0
    fi
    sleep 0.25
  done
  return 1
}

# close_and_wait WINDOW DIR: closes the window and checks that the program ends
# with status 0 and without a sanitizer report.
close_and_wait() {
  "$x_close" "$1" || fail "could not ask window $1 to close"
  await_exit "$2" 0 "closing the window"
}

# await_exit DIR STATUS WHAT: waits for the viewer to end, which must be with STATUS.
await_exit() {
  local tries status
  for ((tries = 0; tries < patience * 10; tries++)); do
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$viewer_pid" 2>/dev/null; then
    fail "$3: the program did not end within $patience s"
    kill -9 "$viewer_pid"
  fi
  wait "$viewer_pid"
  status=$?
  viewer_pid=
  [ "$status" -eq "$2" ] || fail "$3: exit status $status, not $2"
  if grep -qE 'Sanitizer|runtime error' "$1/stderr"; then
    fail "$3: sanitizer report:"
    cat "$1/stderr"
  fi
}

# bytes VALUE...: each VALUE (0 to 255) as one byte.
bytes() {
  local value
  for value in "$@"; do printf "\\$(printf '%03o' "$value")"; done
}

# tga_file FILE TYPE WIDTH HEIGHT BITS: a file with that header and every pixel
# byte 0x80.
tga_file() {
  {
    bytes 0 0 "$2" 0 0 0 0 0 0 0 0 0 $(($3 & 255)) $(($3 >> 8)) $(($4 & 255)) $(($4 >> 8)) "$5" 0
    head -c $(($3 * $4 * ($5 / 8))) /dev/zero | tr '\0' '\200'
  } >"$1"
}

hostile() {
  local files=() arg file name dir window n=0
  for arg in "$@"; do
    if [ -d "$arg" ]; then files+=("$arg"/*.tga); else files+=("$arg"); fi
  done
  # Sizes at the edges: the largest width and height a file can have, and a
  # single pixel.
  mkdir "$work/edges"
  tga_file "$work/edges/widest-24.tga" 2 32767 2 24
  tga_file "$work/edges/tallest-8.tga" 3 2 32767 8
  tga_file "$work/edges/one-pixel-32.tga" 2 1 1 32
  # A single row wider than the largest texture OpenGL takes (16384 in Mesa):
  # gluBuild2DMipmaps reports success but scales it to black, so the teapot is
  # drawn black on the black background. Shown, not crashed; the frame is only
  # captured, not judged.
  tga_file "$work/edges/widest-one-row-24.tga" 2 32767 1 24
  files+=("$work"/edges/*.tga)
  for file in "${files[@]}"; do
    name=$(basename "$file")
    dir=$work/$((n++))
    mkdir "$dir" && cp "$file" "$dir/textur.tga"
    start_viewer "$dir"
    window=$(await_window)
    case $? in
      0)
        if [ "$name" = widest-one-row-24.tga ] && capture "$window" "$dir/frame.png"; then
          echo "$name: a frame drawn, all $(/usr/bin/convert "$dir/frame.png" -format '%[pixel:p{0,0}]' info:)"
        elif await_frame "$window" "$dir/frame.png"; then
          echo "$name: a frame drawn"
        else
          fail "$name: a window but no frame drawn"
        fi
        close_and_wait "$window" "$dir"
        ;;
      1)
        echo "$name: refused"
        await_exit "$dir" 255 "$name"
        ;;
      *)
        fail "$name: neither a window nor an exit within $patience s"
        await_exit "$dir" 255 "$name"
        ;;
    esac
  done
}

session() {
  local dir=$work/session window size
  mkdir "$dir" && cp "$1" "$dir/textur.tga"
  start_viewer "$dir"
  if ! window=$(await_window); then
    fail "no window"
    await_exit "$dir" 0 "the session"
    return
  fi
  await_frame "$window" "$dir/first.png" || fail "no first frame"
  [ "$(size_of "$dir/first.png")" = 800x600 ] || fail "first frame is $(size_of "$dir/first.png"), not 800x600"
  xdotool windowfocus --sync "$window"
  xdotool key --delay 30 Left Left Left Up Up
  await_frame "$window" "$dir/turned.png" "$dir/first.png" || fail "the arrow keys did not turn the teapot"
  local previous=$dir/turned.png step=0
  for size in 400x300 1023x767 1x1 800x600 640x480; do
    xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}"
    xdotool windowfocus --sync "$window"
    xdotool key --delay 30 Right Down Down
    step=$((step + 1))
    if [ "$size" = 1x1 ]; then
      capture "$window" "$dir/frame$step.png" || fail "no frame at 1x1"
      continue
    fi
    if await_frame "$window" "$dir/frame$step.png" "$previous"; then
      [ "$(size_of "$dir/frame$step.png")" = "$size" ] || fail "frame at $size is $(size_of "$dir/frame$step.png")"
      previous=$dir/frame$step.png
    else
      fail "no new frame after resizing to $size and turning"
    fi
  done
  echo "session: $step resizes, 5 + $((3 * step)) key events, frames drawn"
  close_and_wait "$window" "$dir"
}

case $mode in
  hostile) hostile "$@" ;;
  session) session "$@" ;;
  *) echo "usage: viewer_tests.sh hostile|session TEXTUREN X_CLOSE PRELOAD FILE..." >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
