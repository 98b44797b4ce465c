#!/usr/bin/env bash
# Regenerates the README's pictures in docs/ from the real windows: the window
# tests that drive the main window on the sample galaxy (also zoomed in), the
# viewer and the travel calculator save what they show, and this copies those
# pictures.
#   scripts/screenshots.sh [build folder]   (default build/plain)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-$root/build/plain}

cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" -j "$(nproc)" --target main_window_test map_zoom_test travel_form_test find_window_test update_summary_test bookmark_window_test route_planner_test
shots="$build/screenshots"
rm -f "$shots/main_window.png" "$shots/sample_viewer.png" "$shots/travel_form.png" "$shots/zoomed_map.png" "$shots/find_system.png" "$shots/find_dense.png" "$shots/update_summary.png" "$shots/bookmarks.png" "$shots/route_planner.png"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
"$build/tests/app/main_window_test" screenshot
"$build/tests/app/map_zoom_test" screenshotOfAZoomedMap
"$build/tests/travel/travel_form_test" screenshotAfterAComputation
"$build/tests/app/find_window_test" screenshot denseMatchesThinToDotsAndTheSelectionStaysOnTop
"$build/tests/app/update_summary_test" screenshot
"$build/tests/app/bookmark_window_test" screenshot
"$build/tests/app/route_planner_test" screenshot

mkdir -p docs
cp "$shots/main_window.png" docs/main-window.png
cp "$shots/sample_viewer.png" docs/viewer.png
cp "$shots/travel_form.png" docs/travel-calculator.png
cp "$shots/zoomed_map.png" docs/zoomed-map.png
cp "$shots/find_system.png" docs/find-system.png
cp "$shots/find_dense.png" docs/find-dense.png
cp "$shots/update_summary.png" docs/update-summary.png
cp "$shots/bookmarks.png" docs/bookmarks.png
cp "$shots/route_planner.png" docs/route-planner.png
echo "Saved docs/main-window.png, docs/viewer.png, docs/travel-calculator.png, docs/zoomed-map.png, docs/find-system.png, docs/find-dense.png, docs/update-summary.png, docs/bookmarks.png and docs/route-planner.png"
