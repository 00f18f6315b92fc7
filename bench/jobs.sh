#!/usr/bin/env bash
# cvhost import -j against -j 1, and against xargs -P running one cvhost per file, on two pinned
# CPUs: 32 files of 16 MiB of CR LF prose, text output, to /dev/null and through a pipe to cat.
# The inputs are made once in a scratch directory and read into the page cache; the outputs of
# -j 4 are checked against those of -j 1, byte for byte, before anything is timed. The rounds
# interleave the commands (each round runs each once, so that a busy moment of the machine costs
# them alike); the fastest and the median run of each are printed, with the speed-up of -j 4
# over -j 1 and the goal (1.8) as PASS or MISS.
#
# Usage: bench/jobs.sh [--build DIR] [--dir DIR] [--cpus LIST] [--rounds N]
#   --build DIR   build directory with cvhost and plaintext.cvrd; default build/release
#   --dir DIR     scratch directory for the inputs; default $TMPDIR or /tmp
#   --cpus LIST   the CPUs to pin to (taskset -c); default 0,1
#   --rounds N    rounds; default 7
# Needs: bash 5, coreutils, taskset, xargs.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build/release
scratch=${TMPDIR:-/tmp}
cpus=0,1
rounds=7

usage() {
  sed -n '/^# Usage:/,/^# Needs:/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 1
}

while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=${2:?}; shift 2 ;;
    --dir) scratch=${2:?}; shift 2 ;;
    --cpus) cpus=${2:?}; shift 2 ;;
    --rounds) rounds=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done

cvhost=$build/cvhost
[[ -x $cvhost ]] || { echo "no cvhost in $build" >&2; exit 1; }
work=$scratch/cvhost-jobs-bench
mkdir -p "$work"

# 32 files of 16 MiB: lines of words in CR LF, one file made and copied.
if [[ ! -f $work/f31.txt ]]; then
  awk 'BEGIN {
    srand(1)
    split("the quick brown fox jumps over a lazy dog while reading plain text documents " \
          "carefully and slowly", words, " ")
    while (size < 16777216) {
      n = 6 + int(rand() * 9); line = words[1 + int(rand() * 19)]
      for (i = 1; i < n; i++) line = line " " words[1 + int(rand() * 19)]
      printf "%s\r\n", line; size += length(line) + 2
    }
  }' | head -c 16777216 > "$work/f00.txt"
  for ((i = 1; i < 32; i++)); do cp "$work/f00.txt" "$work/f$(printf %02d $i).txt"; done
fi
files=("$work"/f*.txt)
cat "${files[@]}" > /dev/null

pin=(taskset -c "$cpus")
"${pin[@]}" "$cvhost" import -j 1 "${files[@]}" > "$work/one.out"
"${pin[@]}" "$cvhost" import -j 4 "${files[@]}" > "$work/four.out"
"${pin[@]}" "$cvhost" import -j 4 "${files[@]}" | cat > "$work/four-pipe.out"
cmp "$work/one.out" "$work/four.out"
cmp "$work/one.out" "$work/four-pipe.out"
rm -f "$work/four.out" "$work/four-pipe.out"

names=(j1-null j2-null j4-null j1-pipe j4-pipe xargs1-null xargs2-null xargs4-null)
run() {
  case $1 in
    j1-null) "${pin[@]}" "$cvhost" import -j 1 "${files[@]}" > /dev/null ;;
    j2-null) "${pin[@]}" "$cvhost" import -j 2 "${files[@]}" > /dev/null ;;
    j4-null) "${pin[@]}" "$cvhost" import -j 4 "${files[@]}" > /dev/null ;;
    j1-pipe) "${pin[@]}" bash -c '"$0" import -j 1 "$@" | cat > /dev/null' "$cvhost" "${files[@]}" ;;
    j4-pipe) "${pin[@]}" bash -c '"$0" import -j 4 "$@" | cat > /dev/null' "$cvhost" "${files[@]}" ;;
    xargs*-null)
      local p=${1#xargs}
      p=${p%-null}
      printf '%s\0' "${files[@]}" | "${pin[@]}" xargs -0 -P "$p" -n 1 "$cvhost" import > /dev/null
      ;;
  esac
}

declare -A times
for ((r = 0; r < rounds; r++)); do
  for name in "${names[@]}"; do
    start=$EPOCHREALTIME
    run "$name"
    end=$EPOCHREALTIME
    times[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }') "
  done
done

stat() {  # fastest and median of the milliseconds given
  tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END {
    printf "%.1f %.1f", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

load=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)
echo "cvhost import, 32 files of 16 MiB, text output, pinned to CPUs $cpus, $rounds rounds"
echo "(load average at the end: $load)"
printf '%-12s %10s %10s   (ms)\n' command fastest median
declare -A fastest median
for name in "${names[@]}"; do
  read -r f m <<<"$(stat "${times[$name]}")"
  fastest[$name]=$f
  median[$name]=$m
  printf '%-12s %10s %10s\n' "$name" "$f" "$m"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for out in null pipe; do
  f=$(ratio "${fastest[j1-$out]}" "${fastest[j4-$out]}")
  m=$(ratio "${median[j1-$out]}" "${median[j4-$out]}")
  verdict=$(awk -v r="$f" 'BEGIN { print (r >= 1.8) ? "PASS" : "MISS" }')
  echo "$verdict -j 4 over -j 1 ($out): ${f}x fastest, ${m}x median (goal 1.8x)"
done
echo "xargs -P 4 over -P 1: $(ratio "${fastest[xargs1-null]}" "${fastest[xargs4-null]}")x" \
  "fastest; -j 1 over xargs -P 1: $(ratio "${fastest[xargs1-null]}" "${fastest[j1-null]}")x"
