#!/usr/bin/env bash
# What a huge mark file (100 MB by default) costs the overlay on a headless X server: its peak
# memory and its CPU seconds over a steady stretch, from /proc. A mark is a few bytes, so
# neither should differ from the overlay's usual figures.
#
#   bench/odd_mark_file.sh [--build DIR] [--seconds N] [--megabytes M]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${WP_BUILD_DIR:-$here/build}
seconds=10
megabytes=100
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --megabytes) megabytes=$2; shift ;;
    *) echo "odd_mark_file: unknown argument $1" >&2; exit 1 ;;
  esac
  shift
done
bin=$build/bin/watchpane
[ -x "$bin" ] || { echo "odd_mark_file: no $bin (build first, or pass --build DIR)" >&2; exit 1; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, in clock ticks
hz=$(getconf CLK_TCK)

work=$(mktemp -d)
session_out=$("$here/scripts/desktop-session" start --owner $$)
session_dir=$(printf '%s\n' "$session_out" | sed -n 's/^SESSION_DIR=//p')
display=$(printf '%s\n' "$session_out" | sed -n 's/^DISPLAY=//p')

mkdir -p "$work/home/Library/Caches/KOVA/ui_action"
# Digits only: well-formed UTF-8 that no bound on the reading side could take for a mark.
head -c "$((megabytes * 1000000))" /dev/zero | tr '\0' '7' >"$work/home/Library/Caches/KOVA/ui_action/last_mark"
printf '{"state":"active","step":"measuring"}' >"$work/state.json"
DISPLAY=$display HOME=$work/home KOVA_OVERLAY_MAX_SILENCE_SEC=100000 \
  "$bin" overlay "$work/state.json" 0 >"$work/out" 2>&1 &
overlay_pid=$!
sleep 2

o0=$(cpu_ticks "$overlay_pid"); t0=$(date +%s.%N)
sleep "$seconds"
o1=$(cpu_ticks "$overlay_pid"); t1=$(date +%s.%N)
peak_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$overlay_pid/status")

kill "$overlay_pid" 2>/dev/null || true
wait "$overlay_pid" 2>/dev/null || true
"$here/scripts/desktop-session" stop "$session_dir"
rm -rf "$work"

awk -v mb="$megabytes" -v o=$((o1 - o0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v peak="$peak_kb" 'BEGIN {
  wall = t1 - t0; os = o / hz;
  printf "mark file of %d MB: overlay peak memory %.1f MB, CPU %.2f s over %.1f s wall (%.2f %% of one core)\n",
    mb, peak / 1024, os, wall, 100 * os / wall }'
