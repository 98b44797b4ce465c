#!/usr/bin/env bash
# Installs the Debian packages Kestrane needs to build, run and test: the
# build dependencies of its Debian source package (debian/control, the one
# list of them) and the few tools only the scripts and release checks use.
# Only what is missing is installed; running it again is harmless.
set -euo pipefail
cd "$(dirname "$0")/.."

# Used by scripts/run.sh, scripts/test.sh and the release checks, never by the
# package's build: the fuzzing compiler and its runtime, the format checker,
# the virtual display and screenshot tools, the package checkers, and mount
# for the test of the fresh-machine check.
tools=(
  build-essential dpkg-dev git curl mount
  clang libclang-rt-dev clang-format
  qt6-qpa-plugins xvfb xauth x11-utils imagemagick
  desktop-file-utils appstream lintian file autopkgtest
)

missing=()
for p in "${tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
build_deps_met=false
if command -v dpkg-checkbuilddeps >/dev/null && dpkg-checkbuilddeps debian/control 2>/dev/null; then
  build_deps_met=true
fi

if [ ${#missing[@]} -eq 0 ] && $build_deps_met; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# sudo drops the caller's environment, so the front end is named through env.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q)
"${apt_get[@]}" update
if ! $build_deps_met; then
  echo "install-deps: installing the build dependencies from debian/control"
  "${apt_get[@]}" build-dep --no-install-recommends ./
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${apt_get[@]}" install --no-install-recommends "${missing[@]}"
fi
