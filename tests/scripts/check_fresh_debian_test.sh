#!/usr/bin/env bash
# scripts/check-fresh-debian.sh runs as root and removes the chroot it made:
# it must remove nothing else of the WORK_DIR it is given, and nothing at all
# while something is still mounted under the chroot. The chroot maker is
# replaced by a stand-in that makes a small tree and fails, so that the
# check ends at once through its clean-up.
#   check_fresh_debian_test.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: check_fresh_debian_test.sh SOURCE_DIR}
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the check and this test need root (mounts)"
  exit 77
fi
for tool in git findmnt mount; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

tmp=$(mktemp -d)
cleanup() {
  if mountpoint -q "$tmp/mounted/root/mnt" 2>/dev/null; then umount "$tmp/mounted/root/mnt"; fi
  rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
mkdir "$tmp/bin"
# The stand-in takes the chroot folder as its last argument, like mmdebstrap;
# KESTRANE_TEST_MOUNT=1 leaves a file system mounted in it.
cat >"$tmp/bin/mmdebstrap" <<'STAND_IN'
#!/bin/sh
for target; do :; done
mkdir -p "$target/etc" "$target/mnt"
echo chroot >"$target/etc/os-release"
if [ "${KESTRANE_TEST_MOUNT:-0}" = "1" ]; then
  mount -t tmpfs -o size=1m stand-in "$target/mnt"
  echo "on the mount" >"$target/mnt/keep"
fi
exit 1
STAND_IN
chmod +x "$tmp/bin/mmdebstrap"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run_check() {
  env -u KESTRANE_KEEP_CHROOT PATH="$tmp/bin:$PATH" bash "$src/scripts/check-fresh-debian.sh" "$@" \
    >"$tmp/out.log" 2>&1
}

# case: a WORK_DIR that holds the caller's files
mkdir -p "$tmp/work/sub"
echo mine >"$tmp/work/mine.txt"
echo also mine >"$tmp/work/sub/other.txt"
if run_check "$tmp/work"; then fail "the check passed although the chroot could not be made"; fi
[ "$(cat "$tmp/work/mine.txt" 2>/dev/null)" = mine ] || fail "WORK_DIR lost the caller's file"
[ "$(cat "$tmp/work/sub/other.txt" 2>/dev/null)" = "also mine" ] || fail "WORK_DIR lost the caller's folder"
[ ! -e "$tmp/work/root" ] || fail "the chroot it made was left in WORK_DIR"

# case: a WORK_DIR that does not exist yet is made and removed again
if run_check "$tmp/new/work"; then fail "the check passed although the chroot could not be made"; fi
[ ! -e "$tmp/new/work" ] || fail "the WORK_DIR it made was left behind"
[ -d "$tmp/new" ] || fail "the parent of WORK_DIR was removed"

# case: something is still mounted under the chroot
mkdir "$tmp/mounted"
echo mine >"$tmp/mounted/mine.txt"
if KESTRANE_TEST_MOUNT=1 run_check "$tmp/mounted"; then fail "the check passed with a mount left in the chroot"; fi
grep -q "still mounted" "$tmp/out.log" || fail "the refusal does not say what is mounted: $(cat "$tmp/out.log")"
[ "$(cat "$tmp/mounted/root/mnt/keep" 2>/dev/null)" = "on the mount" ] || fail "a file on a mount under the chroot was deleted"
[ -e "$tmp/mounted/mine.txt" ] || fail "WORK_DIR lost the caller's file"

# case: an unknown release is refused before anything is made
mkdir "$tmp/release"
if run_check --release 11 "$tmp/release"; then fail "release 11 was accepted"; fi
[ -z "$(ls -A "$tmp/release")" ] || fail "a refused release made something in WORK_DIR"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "check-fresh-debian: WORK_DIR kept, mounts respected"
