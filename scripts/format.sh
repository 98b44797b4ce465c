#!/usr/bin/env bash
# Formats every C++ source and header the repository tracks with clang-format
# and the committed .clang-format; with --check it changes nothing and fails
# on the first file whose layout differs. The format target and the test
# command both run it, so they always agree on the files.
# The layout is checked to be the same with clang-format 14 and 19 (Debian 12
# and 13); another major version may lay a few lines out otherwise, so it is
# named when used.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
  echo "format: no tracked sources found (run it from a git checkout)" >&2
  exit 1
fi

major=$("$clang_format" --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
case "$major" in
  14 | 19) ;;
  *) echo "format: clang-format ${major:-of unknown version} is not one the layout is checked with (14, 19);" \
    "a difference may be the version's" >&2 ;;
esac

if [ "${1:-}" = "--check" ]; then
  "$clang_format" --style=file --dry-run -Werror "${files[@]}"
  echo "format: ${#files[@]} files are formatted"
else
  "$clang_format" --style=file -i "${files[@]}"
fi
