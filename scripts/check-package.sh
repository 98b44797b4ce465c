#!/usr/bin/env bash
# Checks Kestrane as a desktop program from a configured and built build
# folder: installs it into a temporary DESTDIR and compares the layout with
# the expected one, starts the installed command in a fresh home and checks
# the seeding of the working folder, validates the desktop entry and the
# AppStream metadata, then builds the Debian source and binary packages with
# dpkg-buildpackage (scripts/build-deb.sh, into build/deb) and runs lintian
# on them, pedantic, failing on any error or warning.
#   scripts/check-package.sh <build folder>
#   DEB_BUILD_OPTIONS  for the package build (default nocheck: the test
#                      command has just run the tests)
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh <build folder>}" && pwd)
cd "$(dirname "$0")/.."

id=org.kestrane.Kestrane
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "==> install into a temporary DESTDIR"
DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >/dev/null
expected="$work/expected"
{
  echo usr/bin/kestrane
  echo usr/bin/kestrane-dataserver
  echo usr/libexec/kestrane/kestrane
  for f in systems.dat planets.dat planetpics.dat config.conf start.wav click.wav; do
    echo "usr/share/kestrane/sample/$f"
  done
  for f in city.jpg desert.bmp forest.jpg gas.bmp ocean.jpg snow.bmp swamp.jpg temperate.bmp; do
    echo "usr/share/kestrane/sample/pics/$f"
  done
  echo "usr/share/applications/$id.desktop"
  echo "usr/share/metainfo/$id.metainfo.xml"
  for n in 16 32 48 64 128 256; do
    echo "usr/share/icons/hicolor/${n}x${n}/apps/$id.png"
  done
  echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
  echo usr/share/man/man1/kestrane.1.gz
  echo usr/share/man/man1/kestrane-dataserver.1.gz
  for f in README.md LICENSE copyright changelog.gz; do
    echo "usr/share/doc/kestrane/$f"
  done
} | sort >"$expected"
(cd "$work/dest" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
if ! diff -u "$expected" "$work/installed"; then
  echo "check-package: the installed files differ from the expected layout (- expected, + installed)" >&2
  exit 1
fi
dest="$work/dest/usr"
[ -x "$dest/bin/kestrane" ] || { echo "check-package: bin/kestrane is not executable" >&2; exit 1; }
file -b "$dest/libexec/kestrane/kestrane" | grep -q '^ELF' ||
  { echo "check-package: libexec/kestrane/kestrane is not a program" >&2; exit 1; }
for n in 16 32 48 64 128 256; do
  file -b "$dest/share/icons/hicolor/${n}x${n}/apps/$id.png" | grep -q "PNG image data, $n x $n," ||
    { echo "check-package: the ${n}x${n} icon is not a $n x $n PNG" >&2; exit 1; }
done
grep -q '<svg' "$dest/share/icons/hicolor/scalable/apps/$id.svg" ||
  { echo "check-package: the scalable icon is not an SVG" >&2; exit 1; }
echo "layout as expected: $(wc -l <"$expected") files"

echo "==> the installed command in a fresh home"
# The program keeps running until its window closes: stop it once started.
# The caller's choices of working folder are dropped, so that the home is
# really fresh and the developer's own folder is never touched.
start_kestrane() {
  env -u XDG_DATA_HOME -u KESTRANE_HOME \
    HOME="$work/home" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/runtime" \
    timeout 3 "$dest/bin/kestrane" >/dev/null 2>&1 || true
}
mkdir -m 700 "$work/runtime"
start_kestrane
folder="$work/home/.local/share/kestrane"
# Beside the seed only the lock and socket of the copy that ran.
if ! diff -r -x kestrane.lock -x kestrane.socket "$dest/share/kestrane/sample" "$folder"; then
  echo "check-package: the working folder was not seeded with the sample" >&2
  exit 1
fi
echo "EnableSound=0" >"$folder/config.conf"
rm "$folder/systems.dat"
start_kestrane
if [ "$(cat "$folder/config.conf")" != "EnableSound=0" ] || [ -e "$folder/systems.dat" ]; then
  echo "check-package: the second start changed the player's working folder" >&2
  exit 1
fi
echo "seeded on the first start, left alone on the second"

echo "==> desktop entry and AppStream metadata"
desktop-file-validate "$dest/share/applications/$id.desktop" | tee "$work/desktop.log"
[ ! -s "$work/desktop.log" ] || { echo "check-package: desktop-file-validate has messages" >&2; exit 1; }
echo "desktop-file-validate: no message"
appstreamcli validate --no-net "$dest/share/metainfo/$id.metainfo.xml"

echo "==> Debian package (dpkg-buildpackage)"
out="$root/build/deb"
DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck} bash scripts/build-deb.sh "$out"
dsc=$(ls "$out"/kestrane_*.dsc)
deb=$(ls "$out"/kestrane_*_*.deb)
dpkg-deb -I "$deb" control
dpkg-deb -c "$deb"

echo "==> lintian"
suppress=()
# An older lintian (Debian 12's) does not know the current Standards-Version
# and would warn that it is newer than any it knows: not a fault of the package.
standards=$(sed -n 's/^Standards-Version: *//p' debian/control)
known=$(sed -n 's/.*"version" *: *"\([0-9.]*\)".*/\1/p' /usr/share/lintian/data/debian-policy/releases.json 2>/dev/null |
  sed 's/\.0$//' | sort -V | tail -n 1)
if [ -n "$known" ] && [ "$(printf '%s\n' "$standards" "$known" | sort -V | tail -n 1)" != "$known" ]; then
  echo "lintian $(lintian --version | awk '{print $2}') knows Standards-Version up to $known; not judging $standards"
  suppress=(--suppress-tags newer-standards-version)
fi
lintian --pedantic --display-info --fail-on error,warning "${suppress[@]}" "$dsc" "$deb"
echo "lintian --pedantic: no error or warning on $(basename "$dsc") and $(basename "$deb")"
