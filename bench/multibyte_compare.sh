#!/usr/bin/env bash
# The text output of the multi-byte character sets side by side with iconv and with cat.
#
# Writes CJK prose with ASCII words among it (decode_bench --write-prose) in Shift-JIS,
# GB18030, Big 5 and KSC5601 into a scratch directory, reusing files already there, warms the
# page cache, then runs on each file, in rounds (each round runs every command once, so that a
# busy moment of the machine costs every command alike; the fastest run counts):
#   widened_cat FILE | cat                      (cat that widens its pipe as cvhost does)
#   cvhost import --format text --charset NAME FILE | cat
#   iconv -f CODE -t UTF-8 FILE | cat           (the C library's iconv program)
# and prints a Markdown table of seconds, GB/s (10^9 bytes of input per second) and the two
# ratios, with the goals (>= 8 times iconv's speed, >= 0.3 of the widened cat's) as PASS or
# MISS lines. decode_bench's Prose benchmarks give the decoders alone against iconv in memory.
#
# Usage: bench/multibyte_compare.sh [--size SIZE] [--dir DIR] [--build DIR] [--repeat N]
#   --size SIZE    input size in bytes, or with K, M or G (powers of 1024); default 64M
#   --dir DIR      scratch directory for the inputs; default $TMPDIR or /tmp
#   --build DIR    build directory with cvhost, bench/decode_bench and bench/widened_cat;
#                  default build/release
#   --repeat N     rounds; default 7
# Needs: bash, coreutils, iconv (libc-bin), awk.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=64M
scratch=${TMPDIR:-/tmp}
build=$repo/build/release
repeat=7

usage() {
  sed -n '/^# Usage:/,/^# Needs:/p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 1
}

while [[ $# -gt 0 ]]; do
  case $1 in
    --size) size=${2:?}; shift 2 ;;
    --dir) scratch=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --repeat) repeat=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    *) echo "multibyte_compare.sh: unknown argument $1" >&2; usage ;;
  esac
done
[[ $size =~ ^[0-9]+[KMG]?$ ]] || { echo "multibyte_compare.sh: --size takes bytes or a number with K, M or G" >&2; exit 1; }
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "multibyte_compare.sh: --repeat takes a positive number" >&2; exit 1; }
for program in cvhost bench/decode_bench bench/widened_cat; do
  [[ -x $build/$program ]] || { echo "multibyte_compare.sh: $build/$program is missing (build the release preset)" >&2; exit 1; }
done
command -v iconv > /dev/null || { echo "multibyte_compare.sh: iconv is missing" >&2; exit 1; }

bytes=${size%[KMG]}
case $size in
  *K) bytes=$((bytes * 1024)) ;;
  *M) bytes=$((bytes * 1024 * 1024)) ;;
  *G) bytes=$((bytes * 1024 * 1024 * 1024)) ;;
esac

# Set, --charset name, iconv's name.
sets=(ShiftJis GB18030 Big5 KSC5601)
declare -A charset=([ShiftJis]=ShiftJIS [GB18030]=GB18030 [Big5]="Chinese Big 5" [KSC5601]=KSC5601)
declare -A code=([ShiftJis]=CP932 [GB18030]=GB18030 [Big5]=CP950 [KSC5601]=CP949)

mkdir -p "$scratch"
for set in "${sets[@]}"; do
  file=$scratch/cvbench-prose-$set-$size.txt
  if [[ ! -s $file ]]; then
    echo "multibyte_compare.sh: writing $file" >&2
    "$build/bench/decode_bench" --write-prose "$set" "$bytes" "$file.part"
    mv "$file.part" "$file"
  fi
  cat "$file" "$file" > /dev/null
done

# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }'
}

declare -A best
run() {
  local key=$1 took
  shift
  took=$(seconds "$@")
  if [[ -z ${best[$key]:-} ]] || awk -v t="$took" -v b="${best[$key]}" 'BEGIN { exit !(t < b) }'; then
    best[$key]=$took
  fi
}

for ((round = 0; round < repeat; round++)); do
  for set in "${sets[@]}"; do
    file=$scratch/cvbench-prose-$set-$size.txt
    run "$set cat" bash -c '"$1" "$2" | cat' - "$build/bench/widened_cat" "$file"
    run "$set cvhost" bash -c '"$1" import --format text --charset "$2" "$3" | cat' - \
      "$build/cvhost" "${charset[$set]}" "$file"
    run "$set iconv" bash -c 'iconv -f "$1" -t UTF-8 "$2" | cat' - "${code[$set]}" "$file"
  done
done

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "CJK prose with ASCII words, $size a set, fastest of $repeat rounds; load average $load"
echo
echo "| Set | widened cat \\| cat (s) | cvhost text \\| cat (s) | iconv \\| cat (s) | cvhost GB/s | x iconv | share of cat |"
echo "|---|--:|--:|--:|--:|--:|--:|"
goals=()
for set in "${sets[@]}"; do
  file=$scratch/cvbench-prose-$set-$size.txt
  input=$(stat -c %s "$file")
  c=${best[$set cat]} v=${best[$set cvhost]} i=${best[$set iconv]}
  read -r gbps times share < <(awk -v n="$input" -v c="$c" -v v="$v" -v i="$i" \
    'BEGIN { printf "%.2f %.2f %.2f\n", n / v / 1e9, i / v, c / v }')
  echo "| $set | $c | $v | $i | $gbps | $times | $share |"
  for goal in "$times 8 iconv's speed" "$share 0.3 of the widened cat's"; do
    read -r got want what <<< "$goal"
    if awk -v g="$got" -v w="$want" 'BEGIN { exit !(g >= w) }'; then
      goals+=("PASS $set: $got >= $want $what")
    else
      goals+=("MISS $set: $got < $want $what")
    fi
  done
done
echo
printf '%s\n' "${goals[@]}"
exit 0
