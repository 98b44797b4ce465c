#!/usr/bin/env bash
# Release check: the Debian package is reproducible. Builds it twice from the
# same sources (scripts/build-deb.sh) in different folders, at different
# times, with a different umask, locale and time zone, without the compiler
# cache, and requires bit-for-bit identical .deb files. On a difference it
# shows it with diffoscope (apt-get install diffoscope-minimal) when present.
#   scripts/check-reproducible.sh
#   DEB_BUILD_OPTIONS  for both builds (default nocheck)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck}

# A cached object would hide a difference the compiler makes.
build() {
  local name=$1 mask=$2 locale=$3 zone=$4
  mkdir -p "$work/$name/tmp"
  echo "==> build $name: umask $mask, LC_ALL=$locale, TZ=$zone, in $work/$name"
  (
    umask "$mask"
    env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER CCACHE_DISABLE=1 \
      LC_ALL="$locale" LANG="$locale" TZ="$zone" KESTRANE_BUILD_TMP="$work/$name/tmp" \
      bash scripts/build-deb.sh "$work/$name/out" >/dev/null
  )
}
build first 0022 C.UTF-8 UTC
sleep 2
build second-build-in-a-longer-folder 0002 C America/Los_Angeles

status=0
for a in "$work"/first/out/*.deb "$work"/first/out/*.ddeb; do
  [ -e "$a" ] || continue
  name=$(basename "$a")
  b="$work/second-build-in-a-longer-folder/out/$name"
  if cmp -s "$a" "$b"; then
    echo "identical: $name ($(sha256sum <"$a" | cut -c1-16))"
  else
    echo "DIFFERENT: $name" >&2
    status=1
    if command -v diffoscope >/dev/null; then diffoscope "$a" "$b" || true; fi
  fi
done
if [ "$status" -eq 0 ]; then
  echo "reproducible: both builds made the same packages"
else
  echo "check-reproducible: the two builds differ" >&2
fi
exit "$status"
