#!/usr/bin/env bash
# CPU cost of the overlay's active look on a headless X server: the overlay's own CPU seconds
# plus the X server's (which rasterises and copies in software on the overlay's behalf), over
# wall seconds, read from /proc.
#
#   bench/overlay_cpu.sh [--build DIR] [--seconds N] [--warm-up N] [--compositor | --mutter]
#                        [--wayland | --wayland-with NAME] [--plain-edges [--edges LETTERS]] [SIZE...]
#
# SIZE defaults to 1440x900 and 2560x1600. Prints one line per size; with --wayland a second
# line per size for the same overlay on a headless sway (the overlay plus the compositor). Each
# line ends with the overlay's peak resident memory (VmHWM). --compositor runs picom on the X
# server, --mutter runs mutter as the X window manager and compositor: the line then also gives
# the compositor's own CPU over the same seconds. --warm-up: seconds between the overlay's start
# and the measurement (2 by default). --plain-edges measures, in the overlay's place, four plain
# opaque windows along the edges that change every 80 ms (bench_plain_edges): what the
# compositor spends on edge windows that change every tick, whoever draws them; --edges names
# which of them (t, b, l, r). On Wayland (--wayland: sway; --wayland-with kwin: KWin --virtual)
# the stand-in is bench_plain_panels: four plain layer-shell surfaces made through the platform's
# own panels, all four edges, changing as often. --wayland-with mutter: headless mutter with its
# Xwayland, where GNOME's panels go (it has no layer shell), so the stand-in's panels are X
# windows there too; the compositor's figure is mutter's and Xwayland's together.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${WP_BUILD_DIR:-$here/build}
seconds=20
warmup=2
extra=()
sizes=()
sessions=(x11)
mutter=0
plain=0
edges=tblr
with=sway
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --warm-up) warmup=$2; shift ;;
    --compositor) extra+=(--compositor) ;;
    --mutter) mutter=1; extra+=(--no-wm) ;;
    --wayland) sessions+=(wayland) ;;
    --wayland-with) sessions+=(wayland); with=$2; shift ;;
    --plain-edges) plain=1 ;;
    --edges) edges=$2; shift ;;
    *) sizes+=("$1") ;;
  esac
  shift
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1440x900 2560x1600)
bin=$build/bin/watchpane
[ "$plain" = 0 ] || bin=$build/bin/bench_plain_edges
panels_bin=$build/bin/bench_plain_panels
[ "$plain" = 0 ] || [ ${#sessions[@]} -eq 1 ] || [ -x "$panels_bin" ] || { echo "overlay_cpu: no $panels_bin" >&2; exit 1; }
[ -x "$bin" ] || { echo "overlay_cpu: no $bin (build first, or pass --build DIR)" >&2; exit 1; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, in clock ticks
hz=$(getconf CLK_TCK)

for size in "${sizes[@]}"; do
for session in "${sessions[@]}"; do
  work=$(mktemp -d)
  if [ "$session" = wayland ]; then
    xwayland=()
    [ "$with" != mutter ] || xwayland=(--xwayland)
    session_out=$("$here/scripts/desktop-session" start --wayland-with "$with" "${xwayland[@]}" --size "$size" --owner $$)
  else
    session_out=$("$here/scripts/desktop-session" start --size "$size" --owner $$ "${extra[@]}")
  fi
  session_dir=$(printf '%s\n' "$session_out" | sed -n 's/^SESSION_DIR=//p')
  display=$(printf '%s\n' "$session_out" | sed -n 's/^DISPLAY=//p')
  wayland_display=$(printf '%s\n' "$session_out" | sed -n 's/^WAYLAND_DISPLAY=//p')
  runtime=$(printf '%s\n' "$session_out" | sed -n 's/^XDG_RUNTIME_DIR=//p')
  xauthority=$(printf '%s\n' "$session_out" | sed -n 's/^XAUTHORITY=//p')
  # The session bus starts before the X server, so the server's pid is the one the session names.
  server_pid=$(printf '%s\n' "$session_out" | sed -n 's/^SERVER_PID=//p')
  bus=$(printf '%s\n' "$session_out" | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p')
  compositor_pid=""
  xwayland_pid=""
  if [ "$session" = x11 ] && [ "$mutter" = 1 ]; then
    DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$bus mutter --x11 --replace >/dev/null 2>&1 &
    compositor_pid=$!
    sleep 3
  elif [ "$session" = x11 ] && [ ${#extra[@]} -gt 0 ]; then
    while read -r pid; do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = picom ] && compositor_pid=$pid
    done <"$session_dir/pids"
  fi

  # The active look with a pointer mark, a step line and a controller that stays quiet.
  mkdir -p "$work/home/Library/Caches/KOVA/ui_action"
  printf '400,300' >"$work/home/Library/Caches/KOVA/ui_action/last_mark"
  printf '{"state":"active","step":"measuring","step_index":1,"total_steps":1}' >"$work/state.json"
  # A Wayland session's overlay has the session bus (on GNOME it finds the desktop through it).
  overlay_bus=""
  [ "$session" = x11 ] || overlay_bus=$bus
  if [ "$plain" = 1 ] && [ "$session" = wayland ]; then
    DISPLAY=$display XAUTHORITY=$xauthority WAYLAND_DISPLAY=$wayland_display XDG_RUNTIME_DIR=$runtime \
      DBUS_SESSION_BUS_ADDRESS=$bus "$panels_bin" $((warmup + seconds + 10)) >"$work/out" 2>&1 &
  elif [ "$plain" = 1 ]; then
    DISPLAY=$display "$bin" "${size%x*}" "${size#*x}" "$edges" >"$work/out" 2>&1 &
  else
    DISPLAY=$display XAUTHORITY=$xauthority WAYLAND_DISPLAY=$wayland_display XDG_RUNTIME_DIR=$runtime \
      DBUS_SESSION_BUS_ADDRESS=$overlay_bus HOME=$work/home KOVA_OVERLAY_MAX_SILENCE_SEC=100000 \
      "$bin" overlay "$work/state.json" 0 >"$work/out" 2>&1 &
  fi
  overlay_pid=$!
  sleep "$warmup"  # start-up and first paints are not part of the steady state
  if [ "$session" = wayland ] && [ -n "$display" ]; then
    # The compositor's own X server for X clients: its work for the panels counts with the compositor's.
    xwayland_pid=$(ps -o pid=,comm= --ppid "$server_pid" | awk '$2 == "Xwayland" {print $1}' | head -n 1)
  fi

  c0=0; c1=0; w0=0; w1=0
  o0=$(cpu_ticks "$overlay_pid"); x0=$(cpu_ticks "$server_pid"); t0=$(date +%s.%N)
  [ -z "$xwayland_pid" ] || w0=$(cpu_ticks "$xwayland_pid")
  [ -z "$compositor_pid" ] || c0=$(cpu_ticks "$compositor_pid")
  sleep "$seconds"
  o1=$(cpu_ticks "$overlay_pid"); x1=$(cpu_ticks "$server_pid"); t1=$(date +%s.%N)
  [ -z "$xwayland_pid" ] || w1=$(cpu_ticks "$xwayland_pid")
  [ -z "$compositor_pid" ] || c1=$(cpu_ticks "$compositor_pid")
  peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$overlay_pid/status")

  kill "$overlay_pid" 2>/dev/null || true
  wait "$overlay_pid" 2>/dev/null || true
  if [ "$mutter" = 1 ] && [ -n "$compositor_pid" ]; then
    kill "$compositor_pid" 2>/dev/null || true
    wait "$compositor_pid" 2>/dev/null || true
  fi
  "$here/scripts/desktop-session" stop "$session_dir"
  rm -rf "$work"

  if [ "$session" = wayland ]; then
    label="$with (headless, software)"; server="compositor"
    [ -z "$xwayland_pid" ] || { label="$with + Xwayland (headless, software)"; server="compositor + Xwayland"; }
    [ "$plain" = 0 ] || label="$label, plain panels"
  else
    label="X, no compositor"; server="X server"
    [ ${#extra[@]} -eq 0 ] || label="X, picom"
    [ "$mutter" = 0 ] || label="X, mutter"
    [ "$plain" = 0 ] || label="$label, plain edges $edges"
  fi
  if [ -n "$compositor_pid" ]; then
    label="$label (its own $(awk -v c=$((c1 - c0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * c / hz / (t1 - t0) }') %)"
  fi
  awk -v peak="$peak_kb" -v size="$size" -v o=$((o1 - o0)) -v x=$((x1 - x0 + w1 - w0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v label="$label" -v server="$server" 'BEGIN {
    wall = t1 - t0; os = o / hz; xs = x / hz;
    printf "%-10s %-34s overlay %.2f s + %s %.2f s over %.1f s wall = %.2f %% of one core; overlay peak %.1f MB\n",
      size, label, os, server, xs, wall, 100 * (os + xs) / wall, peak / 1024 }'
done
done
