#!/usr/bin/env bash
# Runs each command of the README's cvhost walkthrough as it is written there, in a directory
# that holds only a copy of the samples, as a fresh clone has them, with build/release/cvhost
# standing for the cvhost under test. A command fails the test when it ends with a usage error
# (1), a file error (2), a reader failure (4) or no such command; the others (0, 3 not text,
# 5 ill-formed input) say what the samples are.
#   readme_walkthrough_test.sh SOURCE_DIR CVHOST
set -euo pipefail
source="$1" cvhost="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$source/samples" "$work/samples"
mkdir -p "$work/build/release"
# The program itself, not a wrapper: it finds its module beside the file /proc/self/exe names.
ln -s "$cvhost" "$work/build/release/cvhost"
# The walkthrough's first block of indented commands.
mapfile -t commands < <(awk '
  /^## Walkthrough: `cvhost`/ { inside = 1; next }
  inside && /^## / { exit }
  inside && /^    / { sub(/^    /, ""); print; found = 1; next }
  inside && found { exit }
' "$source/README.md")
((${#commands[@]} > 0)) || { echo "FAIL: no walkthrough commands in README.md" >&2; exit 1; }
# A machine without a pager still runs the pipeline that ends in one.
pager=""
command -v less >/dev/null || pager='less() { cat; }; '
failed=0
cd "$work"
for command in "${commands[@]}"; do
  status=0
  bash -c "set -o pipefail; $pager$command" >"$work/.stdout" 2>"$work/.stderr" </dev/null || status=$?
  case "$status" in
    0 | 3 | 5) echo "ran ($status): $command" ;;
    *)
      echo "FAIL ($status): $command" >&2
      head -5 "$work/.stderr" >&2
      failed=1
      ;;
  esac
done
# What the walkthrough writes is there.
[ -s "$work/binary.jsonl" ] || { echo "FAIL: binary.jsonl was not written" >&2; failed=1; }
[ -s "$work/out/crlf.txt" ] || { echo "FAIL: out/crlf.txt was not written" >&2; failed=1; }
exit "$failed"
