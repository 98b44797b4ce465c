#!/usr/bin/env bash
# Release check of README's promise: on a fresh Debian machine the two
# commands install what they need, build, run and pass, and the Debian
# package they build installs and passes its autopkgtest. Builds a minimal
# Debian chroot from the package registry, copies a clean clone of the
# current commit into it and runs scripts/run.sh (no display there, so its
# virtual-display screenshot path), scripts/test.sh (which also builds the
# package with dpkg-buildpackage and checks it with lintian), and then
# autopkgtest on that package.
#   usage: sudo scripts/check-fresh-debian.sh [--release 12|13] [WORK_DIR]
#   --release              the Debian release (default 13, the current stable)
#   WORK_DIR               where the chroot is made, as WORK_DIR/root (default: a
#                          new folder in /var/tmp); only what the check made
#                          there is removed afterwards
#   KESTRANE_KEEP_CHROOT=1 keep the chroot afterwards (it is removed otherwise)
#   KESTRANE_FUZZ_SECONDS  passed on to scripts/test.sh
#   KESTRANE_ASAN, KESTRANE_TSAN, KESTRANE_BENCH  passed on to scripts/test.sh
#   (the package check always runs: autopkgtest installs what it built)
# Needs root, git and mmdebstrap (apt-get install mmdebstrap) on the host.
# Only committed work is checked: the clone is made from HEAD.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "check-fresh-debian: needs root (chroot and mounts)" >&2
  exit 2
fi
for tool in git mmdebstrap; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-fresh-debian: $tool is missing (apt-get install $tool)" >&2
    exit 2
  fi
done

release=13
while [ $# -gt 0 ]; do
  case "$1" in
    --release) release=${2:?--release needs 12 or 13}; shift 2 ;;
    --release=*) release=${1#--release=}; shift ;;
    -*) echo "check-fresh-debian: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
case "$release" in
  12) suite=bookworm ;;
  13) suite=trixie ;;
  *) echo "check-fresh-debian: release $release is not checked (12 or 13)" >&2; exit 2 ;;
esac

made_work=false
if [ -n "${1:-}" ]; then
  work=$1
  if [ ! -d "$work" ]; then
    mkdir -p "$work"
    made_work=true
  fi
else
  work=$(mktemp -d /var/tmp/kestrane-fresh-XXXXXX)
  made_work=true
fi
work=$(cd "$work" && pwd)
chroot_dir="$work/root"
if [ -e "$chroot_dir" ]; then
  echo "check-fresh-debian: $chroot_dir already exists" >&2
  exit 2
fi

# What is still mounted at or under the chroot, deepest first.
mounts_under() {
  findmnt -rn -o TARGET | awk -v root="$1" '$0 == root || index($0, root "/") == 1' | sort -r
}

mounted=()
cleanup() {
  local status=$? i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}" 2>/dev/null || true
  done
  if [ "${KESTRANE_KEEP_CHROOT:-0}" = "1" ]; then
    echo "check-fresh-debian: chroot kept in $chroot_dir"
  elif [ -e "$chroot_dir" ] && [ -n "$(mounts_under "$chroot_dir")" ]; then
    # Deleting through a mount would delete the host's own files.
    echo "check-fresh-debian: not removing $chroot_dir, still mounted there:" >&2
    mounts_under "$chroot_dir" >&2
    status=1
  else
    # Only what this check made: the chroot, and WORK_DIR when it made that too.
    rm -rf --one-file-system "$chroot_dir"
    if $made_work; then rmdir "$work" 2>/dev/null || true; fi
  fi
  exit "$status"
}
trap cleanup EXIT

started=$SECONDS
step() {
  echo "==> [$((SECONDS - started))s] $*"
}

step "making a minimal Debian $release ($suite) chroot in $chroot_dir"
mmdebstrap --variant=apt "$suite" "$chroot_dir"

step "copying a clean clone of $(git -C "$repo" rev-parse --short HEAD)"
git clone --quiet --no-hardlinks "$repo" "$chroot_dir/src/kestrane"
git -C "$chroot_dir/src/kestrane" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"

cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
mount -t proc proc "$chroot_dir/proc"
mounted+=("$chroot_dir/proc")
mount --rbind /sys "$chroot_dir/sys"
mount --make-rslave "$chroot_dir/sys"
mounted+=("$chroot_dir/sys")
mount --rbind /dev "$chroot_dir/dev"
mount --make-rslave "$chroot_dir/dev"
mounted+=("$chroot_dir/dev")

# A clean environment, as on a new machine: no display, no proxy, no
# variables of the host's session.
in_chroot() {
  chroot "$chroot_dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb KESTRANE_FUZZ_SECONDS="${KESTRANE_FUZZ_SECONDS:-20}" KESTRANE_ASAN="${KESTRANE_ASAN:-1}" \
    KESTRANE_TSAN="${KESTRANE_TSAN:-1}" KESTRANE_BENCH="${KESTRANE_BENCH:-1}" KESTRANE_PACKAGE=1 "$@"
}

step "README: scripts/run.sh"
in_chroot bash -c 'cd /src/kestrane && scripts/run.sh'
shot="$chroot_dir/root/.local/share/kestrane/kestrane-screenshot.png"
if [ ! -s "$shot" ]; then
  echo "check-fresh-debian: scripts/run.sh left no screenshot at ${shot#"$chroot_dir"}" >&2
  exit 1
fi

step "README: scripts/test.sh"
in_chroot bash -c 'cd /src/kestrane && scripts/test.sh'

step "README: the package the tests built, installed and checked with autopkgtest"
in_chroot bash -c 'cd /src/kestrane && autopkgtest --no-built-binaries build/deb/kestrane_*_*.deb ./ -- null'

step "both commands and the package passed on a fresh Debian $release ($suite)"
