#!/usr/bin/env bash
# Release check of README's promise: on a fresh Debian 12 machine the two
# commands install what they need, build, run and pass. Builds a minimal
# Debian chroot from the package registry, copies a clean clone of the
# current commit into it and runs scripts/run.sh (no display there, so its
# virtual-display screenshot path) and then scripts/test.sh.
#   usage: sudo scripts/check-fresh-debian.sh [WORK_DIR]
#   WORK_DIR               where the chroot is made (default: a new folder in /var/tmp)
#   KESTRANE_KEEP_CHROOT=1 keep the chroot afterwards (it is removed otherwise)
#   KESTRANE_FUZZ_SECONDS  passed on to scripts/test.sh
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

work=${1:-$(mktemp -d /var/tmp/kestrane-fresh-XXXXXX)}
mkdir -p "$work"
chroot_dir="$work/root"
if [ -e "$chroot_dir" ]; then
  echo "check-fresh-debian: $chroot_dir already exists" >&2
  exit 2
fi

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}" 2>/dev/null || true
  done
  if [ "${KESTRANE_KEEP_CHROOT:-0}" = "1" ]; then
    echo "check-fresh-debian: chroot kept in $chroot_dir"
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

started=$SECONDS
step() {
  echo "==> [$((SECONDS - started))s] $*"
}

step "making a minimal Debian 12 chroot in $chroot_dir"
mmdebstrap --variant=apt bookworm "$chroot_dir"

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
    LANG=C.UTF-8 TERM=dumb KESTRANE_FUZZ_SECONDS="${KESTRANE_FUZZ_SECONDS:-20}" "$@"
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

step "both commands passed on a fresh Debian 12"
