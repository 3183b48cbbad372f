#!/usr/bin/env bash
# CPU cost of the overlay's active look on a headless X server: the overlay's own CPU seconds
# plus the X server's (which rasterises and copies in software on the overlay's behalf), over
# wall seconds, read from /proc.
#
#   bench/overlay_cpu.sh [--build DIR] [--seconds N] [--compositor] [SIZE...]
#
# SIZE defaults to 1440x900 and 2560x1600. Prints one line per size.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${WP_BUILD_DIR:-$here/build}
seconds=20
extra=()
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --compositor) extra+=(--compositor) ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1440x900 2560x1600)
bin=$build/bin/watchpane
[ -x "$bin" ] || { echo "overlay_cpu: no $bin (build first, or pass --build DIR)" >&2; exit 1; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, in clock ticks
hz=$(getconf CLK_TCK)

for size in "${sizes[@]}"; do
  work=$(mktemp -d)
  session_out=$("$here/scripts/desktop-session" start --size "$size" --owner $$ "${extra[@]}")
  session_dir=$(printf '%s\n' "$session_out" | sed -n 's/^SESSION_DIR=//p')
  display=$(printf '%s\n' "$session_out" | sed -n 's/^DISPLAY=//p')
  # The session bus starts before the X server, so the server's pid is the one the session names.
  server_pid=$(printf '%s\n' "$session_out" | sed -n 's/^SERVER_PID=//p')

  # The active look with a pointer mark, a step line and a controller that stays quiet.
  mkdir -p "$work/home/Library/Caches/KOVA/ui_action"
  printf '400,300' >"$work/home/Library/Caches/KOVA/ui_action/last_mark"
  printf '{"state":"active","step":"measuring","step_index":1,"total_steps":1}' >"$work/state.json"
  DISPLAY=$display HOME=$work/home KOVA_OVERLAY_MAX_SILENCE_SEC=100000 \
    "$bin" overlay "$work/state.json" 0 >"$work/out" 2>&1 &
  overlay_pid=$!
  sleep 2  # start-up and first paints are not part of the steady state

  o0=$(cpu_ticks "$overlay_pid"); x0=$(cpu_ticks "$server_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  o1=$(cpu_ticks "$overlay_pid"); x1=$(cpu_ticks "$server_pid"); t1=$(date +%s.%N)

  kill "$overlay_pid" 2>/dev/null || true
  wait "$overlay_pid" 2>/dev/null || true
  "$here/scripts/desktop-session" stop "$session_dir"
  rm -rf "$work"

  awk -v size="$size" -v o=$((o1 - o0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v c="${extra[*]:-}" 'BEGIN {
    wall = t1 - t0; os = o / hz; xs = x / hz;
    printf "%-10s %s overlay %.2f s + X server %.2f s over %.1f s wall = %.2f %% of one core\n",
      size, (c == "" ? "no compositor" : "compositor"), os, xs, wall, 100 * (os + xs) / wall }'
done
