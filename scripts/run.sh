#!/usr/bin/env bash
# Installs what is missing, builds Kestrane and starts it in its working
# folder through the same command the installed program uses (dist/kestrane.in):
# the folder is seeded from sample/ on the first run, so that updates and
# saved preferences persist there and the source tree stays clean.
#   KESTRANE_HOME  the working folder (default ~/.local/share/kestrane)
# Without a display the program runs on a virtual display (Xvfb) for a few
# seconds and a screenshot of it is saved in the working folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRANE_TESTS=OFF -DKESTRANE_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target kestrane

# The command seeds and chooses the working folder; naming it here as well
# tells the screenshot where to go.
case "${XDG_DATA_HOME:-}" in
  /*) data_home=$XDG_DATA_HOME ;;
  *) data_home=$HOME/.local/share ;;
esac
export KESTRANE_HOME=${KESTRANE_HOME:-$data_home/kestrane}
home=$KESTRANE_HOME
launcher="$build/kestrane-run"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting Kestrane in $home"
  exec "$launcher"
fi

shot="$home/kestrane-screenshot.png"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # Qt wants a private runtime folder; one made here goes when the script ends.
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
echo "No display found: starting Kestrane on a virtual display (Xvfb) for a screenshot."
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" & pid=$!
  sleep 4
  import -window root "$2"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$launcher" "$shot"
echo "Screenshot of the main window saved to $shot"
echo "(Run this command again on a desktop with a display to use Kestrane interactively.)"
