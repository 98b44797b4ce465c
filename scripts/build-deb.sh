#!/usr/bin/env bash
# Builds Kestrane's Debian source and binary packages with dpkg-buildpackage,
# as README's Install section does, from a copy of the files git tracks (with
# their uncommitted changes) in a new temporary folder, so that the source
# tree stays clean and every build starts from nothing. The packages, the
# .changes and the build log go to OUT_DIR (emptied first).
#   scripts/build-deb.sh OUT_DIR
#   DEB_BUILD_OPTIONS  passed on (for example nocheck skips the tests)
#   KESTRANE_BUILD_TMP where the temporary folder is made (default: $TMPDIR or /tmp)
set -euo pipefail
out=${1:?usage: build-deb.sh OUT_DIR}
cd "$(dirname "$0")/.."
root=$(pwd)

mapfile -t files < <(git ls-files)
if [ ${#files[@]} -eq 0 ]; then
  echo "build-deb: no tracked files found (run it from a git checkout)" >&2
  exit 1
fi
version=$(dpkg-parsechangelog -l debian/changelog -S Version)

tmp=$(mktemp -d "${KESTRANE_BUILD_TMP:-${TMPDIR:-/tmp}}/kestrane-deb-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
src="$tmp/kestrane-$version"
mkdir "$src"
# Tracked files only: a build folder or editor files in the checkout must not
# reach the source package. Deleted files are skipped.
for f in "${files[@]}"; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$src"

echo "build-deb: dpkg-buildpackage in $src"
if ! (cd "$src" && dpkg-buildpackage -us -uc >"$tmp/build.log" 2>&1); then
  tail -n 60 "$tmp/build.log" >&2
  echo "build-deb: dpkg-buildpackage failed (the log's end is above)" >&2
  exit 1
fi

mkdir -p "$out"
rm -f "$out"/kestrane*
cp "$tmp/build.log" "$out/kestrane_${version}_build.log"
for f in "$tmp"/kestrane[_-]*; do
  [ -f "$f" ] && cp "$f" "$out/"
done
ls "$out"
