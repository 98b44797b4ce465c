#!/usr/bin/env bash
# Starts the real program on a virtual display (Xvfb) on generated catalogues
# and prints, for each, the time from launch until its main window is visible,
# the processor time it used by then and its peak resident memory; then
# starts it again with a probe (bench/startup_probe.cpp) for the time until it
# answers: the time to interactive (Down in the list answered within 50 ms,
# and from then on every key and every turn of the event loop), the longest
# stall of the event loop in the first six seconds after the window shows,
# the 99th percentile of the keys' answers, and with --find the opening of
# the Find window at 1.0 s and the answer to "a" typed at 1.6 s.
#
#   bench/startup.sh [--build DIR] [--program FILE] [--probe FILE] [--runs N]
#                    [--planets N] [--numbered-planets] [--find]
#                    [--bookmarks FILE] [SYSTEMS...]
#
# DIR is a configured build folder (default build/plain); kestrane,
# startup_probe and make_catalogue are brought up to date in it. FILE starts
# another build of the program (and of the probe) instead, to compare two
# versions on the same catalogues. --numbered-planets names the planets
# "Planet <system>-<n>", sharing nothing with their systems' names.
# --bookmarks puts FILE in each folder as its bookmarks.csv (bookmark_bench
# --keep_bookmarks=FILE writes the 100,000 bookmarks it times, for the galaxy
# of 1,000,000 systems). SYSTEMS are the catalogue sizes to try (default: 0 100000 1000000), each
# with N planets (default 0) and the sample's planet pictures. Every size is
# started N times (default 3), the sizes in turn; the median of each figure
# is printed last.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build/plain
runs=3
planets=0
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --planets) planets=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --numbered-planets) naming=--numbered-planets; shift ;;
    --find) find=1; shift ;;
    --bookmarks) bookmarks=$2; shift 2 ;;
    --inside) inside=1; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(0 100000 1000000)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
program=${program:-$build/app/kestrane}
case "$program" in /*) ;; *) program="$root/$program" ;; esac
probe=${probe:-$build/bench/startup_probe}
case "$probe" in /*) ;; *) probe="$root/$probe" ;; esac
naming=${naming:-}
find=${find:-0}
bookmarks=${bookmarks:-}
case "$bookmarks" in /* | '') ;; *) bookmarks="$root/$bookmarks" ;; esac

if [ -z "${inside:-}" ]; then
  cmake --build "$build" --target kestrane startup_probe make_catalogue >/dev/null
  # A private display, so that nothing shows on the desktop and no window
  # manager delays the mapping; its number is searched from a random start,
  # since other virtual displays may be starting at the same time. The
  # server must not reset when its last client leaves: a program started
  # during the reset cannot connect.
  exec xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1280x800x24 -nolisten tcp -noreset" \
    "$0" --inside --build "$build" --program "$program" --probe "$probe" --runs "$runs" --planets "$planets" \
    ${naming:+"$naming"} $([ "$find" = 1 ] && echo --find) ${bookmarks:+--bookmarks "$bookmarks"} "${sizes[@]}"
fi

# A program started before the server accepts connections fails with
# "could not connect to display".
for _ in $(seq 1 1000); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.01
done
xwininfo -root >/dev/null 2>&1 || { echo "the virtual display $DISPLAY did not start" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Median of the numbers on stdin; runs that failed are left out.
median() { grep -E '^[0-9.]+$' | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "failed" }'; }

# Milliseconds from launch until the main window is mapped and viewable, the
# processor time the program had used by then (all its threads; less
# sensitive than the wall time to other work on the machine), and the peak
# resident set (VmHWM) in MiB once the program has settled: the planets are
# read after the window shows, so the peak comes later. The mapping is waited for as
# xev reports it, without polling: on two cores a polling loop takes processor
# time from the program it measures, and more the longer that program takes.
measure() {
  local folder=$1 start now pid xev_pid line shown='' cpu='' peak
  rm -f "$work/events"
  mkfifo "$work/events"
  xev -root -event substructure >"$work/events" &
  xev_pid=$!
  exec 3<"$work/events"
  # xev is listening once it has printed its first lines, or a moment after.
  read -r -t 1 line <&3 || true
  start=$EPOCHREALTIME
  (cd "$folder" && exec "$program") &
  pid=$!
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if read -r -t 1 line <&3; then
      case $line in
        MapNotify*)
          now=$EPOCHREALTIME
          if xwininfo -name "Kestrane 1.1" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            shown=$(awk -v a="$start" -v b="$now" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
            cpu=$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f", ($14 + $15) * 1000 / hz }' "/proc/$pid/stat" 2>/dev/null || true)
            break
          fi
          ;;
      esac
    else
      # A program that could not start (no display, say) is not waited for.
      kill -0 "$pid" 2>/dev/null || break
    fi
  done
  kill "$xev_pid" 2>/dev/null || true
  wait "$xev_pid" 2>/dev/null || true
  exec 3<&-
  # Settled: no processor time used for a fifth of a second (at most 20 s).
  local used='' before
  for _ in $(seq 1 100); do
    before=$used
    used=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || true)
    [ -n "$used" ] && [ "$used" = "$before" ] && break
    sleep 0.2
  done
  peak=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null || echo '?')
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "${shown:-failed} ${cpu:-failed} $peak"
}

# The probe's line (startup_probe.cpp): shown tti stall key_p99 find_open find_key peak.
probe_run() {
  (cd "$1" && KESTRANE_PROBE_START=$EPOCHREALTIME KESTRANE_PROBE_FIND=$find timeout 60 "$probe") 2>/dev/null |
    tail -n 1
}

row='%-10s %9s %9s %9s %8s %8s %8s %8s %8s %9s %9s\n'
printf "$row" systems file_MB planets_MB shown_ms cpu_ms peak_MiB tti_ms stall_ms key_p99 find_open find_key
# Every catalogue is made first, and the runs take the sizes in turn, so
# that a slow spell of the machine falls on every size alike: the ratios
# between sizes are what the goals are set in.
declare -A file_mb planets_mb times cpus peaks ttis stalls keys opens finds
for size in "${sizes[@]}"; do
  folder="$work/galaxy-$size"
  mkdir -p "$folder"
  "$build/tools/make_catalogue/make_catalogue" $naming "$folder" "$size" "$planets" >/dev/null
  cp -R "$root/sample/pics" "$root/sample/planetpics.dat" "$folder/"
  [ -z "$bookmarks" ] || cp "$bookmarks" "$folder/bookmarks.csv"
  file_mb[$size]=$(awk -v b="$(stat -c %s "$folder/systems.dat")" 'BEGIN { printf "%.1f", b / 1000000 }')
  planets_mb[$size]=$(awk -v b="$(stat -c %s "$folder/planets.dat")" 'BEGIN { printf "%.1f", b / 1000000 }')
done
# The files just written are flushed first, so that their writing out does
# not run beside the program being timed.
sync
for _ in $(seq 1 "$runs"); do
  for size in "${sizes[@]}"; do
    folder="$work/galaxy-$size"
    read -r shown cpu peak < <(measure "$folder")
    read -r _ tti stall key open found _ < <(probe_run "$folder")
    times[$size]+="$shown " cpus[$size]+="$cpu " peaks[$size]+="$peak " ttis[$size]+="${tti:-failed} "
    stalls[$size]+="${stall:-failed} " keys[$size]+="${key:-failed} " opens[$size]+="${open:-failed} "
    finds[$size]+="${found:-failed} "
    printf "$row" "$size" "${file_mb[$size]}" "${planets_mb[$size]}" "$shown" "$cpu" "$peak" "${tti:-failed}" \
      "${stall:-failed}" "${key:-failed}" "${open:-failed}" "${found:-failed}"
  done
done
med() { printf '%s\n' $1 | median; }
for size in "${sizes[@]}"; do
  printf "${row%\\n}   (median)\n" "$size" "${file_mb[$size]}" "${planets_mb[$size]}" "$(med "${times[$size]}")" \
    "$(med "${cpus[$size]}")" "$(med "${peaks[$size]}")" "$(med "${ttis[$size]}")" "$(med "${stalls[$size]}")" \
    "$(med "${keys[$size]}")" "$(med "${opens[$size]}")" "$(med "${finds[$size]}")"
done
