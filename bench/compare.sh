#!/usr/bin/env bash
# Side-by-side throughput and memory of the plain-text import against cat, tr and dos2unix.
#
# Generates the inputs (UTF-8 with CR LF line ends, UTF-16 LE and BE, code-page text, pure
# ASCII and mixed-script UTF-8, whose lines mix ASCII words with "Straße", "naïve" and "日本語",
# both with CR LF; 1 GiB each by default) in a scratch directory, reusing files already there,
# warms the page cache, then runs on each file:
#   cat FILE > /dev/null
#   tr -d '\r' < FILE > /dev/null
#   dos2unix < FILE > /dev/null          (dos2unix in its filter mode: standard input to output)
#   import_file FILE                     (the module through the stand-in framework, every
#   import_file --clean-up all FILE       element deleted as it arrives; default options, and
#                                         both return options and spaces-to-tab 4)
#   cvhost import --format text FILE > /dev/null
#   cat FILE | cat > /dev/null           (through a pipe, as the text output is mostly used)
#   cvhost import --format text FILE | cat > /dev/null
# and, with --before, the module import with another build's module and that build's cvhost in
# both ways, for a side-by-side comparison.
# and prints a table of seconds (the fastest of --repeat runs; dos2unix runs once), GB/s
# (10^9 bytes per second), the ratio to cat and the peak resident memory (/usr/bin/time -v).
# cvhost also imports a 1 MiB file of each kind, for the memory-does-not-grow check, and
# import_bench times CanRead on a 64 KiB sample of code-page text. The goals
# are printed as PASS or MISS lines. The table goes to bench/results/latest.md and a chart,
# drawn by gnuplot, to bench/results/throughput.png.
#
# Usage: bench/compare.sh [--size SIZE] [--dir DIR] [--build DIR] [--repeat N] [--results DIR]
#                         [--before DIR]
#   --size SIZE    input size, bytes or with K, M or G (powers of 1024); default 1G
#   --dir DIR      scratch directory for the inputs; default $TMPDIR or /tmp
#   --build DIR    build directory with plaintext.cvrd, cvhost and bench/import_file; default
#                  build/release, configured with the release preset when missing
#   --repeat N     runs of each command but dos2unix, the fastest counts; default 3
#   --results DIR  where latest.md and throughput.png go; default bench/results
#   --before DIR   a directory with an earlier build's cvhost and plaintext.cvrd, run as well
# Needs: bash, coreutils, dos2unix, time (/usr/bin/time), gnuplot (gnuplot-nox), cmake, ninja.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=1G
scratch=${TMPDIR:-/tmp}
build=$repo/build/release
repeat=3
results=$repo/bench/results
before=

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
    --results) results=${2:?}; shift 2 ;;
    --before) before=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    *) echo "compare.sh: unknown argument $1" >&2; usage ;;
  esac
done
[[ $size =~ ^[0-9]+[KMG]?$ ]] || { echo "compare.sh: --size takes bytes or a number with K, M or G" >&2; exit 1; }
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: --repeat takes a positive number" >&2; exit 1; }

for tool in dos2unix gnuplot tr cat; do
  command -v "$tool" > /dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done
[[ -z $before || -x $before/cvhost ]] || { echo "compare.sh: $before/cvhost is missing" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "compare.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

say() { echo "compare.sh: $*" >&2; }

# Build what runs.
if [[ ! -f $build/CMakeCache.txt ]]; then
  if [[ $build == "$repo/build/release" ]]; then
    say "configuring $build"
    (cd "$repo" && cmake --preset release > /dev/null)
  else
    echo "compare.sh: $build is not a configured build directory" >&2
    exit 1
  fi
fi
say "building plaintext.cvrd, cvhost, import_file and import_bench in $build"
cmake --build "$build" --target plaintext cvhost import_file import_bench > /dev/null
import_file=$build/bench/import_file
import_bench=$build/bench/import_bench
cvhost=$build/cvhost

mkdir -p "$scratch" "$results"
work=$(mktemp -d "$scratch/cvbench-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

kinds=(utf8-crlf utf16le utf16be codepage ascii-crlf utf8-mixed)
declare -A label=([utf8-crlf]="UTF-8 CRLF" [utf16le]="UTF-16LE" [utf16be]="UTF-16BE"
  [codepage]="code page" [ascii-crlf]="ASCII CRLF" [utf8-mixed]="UTF-8 mixed scripts CRLF")

# bytes SIZE: SIZE (with K, M or G) in bytes.
bytes_of() {
  local n=${1%[KMG]}
  case $1 in
    *K) echo $((n * 1024)) ;;
    *M) echo $((n * 1024 * 1024)) ;;
    *G) echo $((n * 1024 * 1024 * 1024)) ;;
    *) echo "$n" ;;
  esac
}

# generate_lines KIND SIZE FILE: UTF-8 with its mark, of at most SIZE bytes, in whole lines of
# 60 to 90 bytes with CR LF: words of ASCII, and for utf8-mixed also "Straße", "naïve" and
# "日本語" (six of every nineteen words). A block of about 1 MiB, the same every time, repeated.
generate_lines() {
  local kind=$1 total file=$3 block=$3.block words="the of and text line word reader story
    slice import plain value host"
  total=$(bytes_of "$2")
  [[ $kind == utf8-mixed ]] && words="$words Straße naïve 日本語 Straße naïve 日本語"
  LC_ALL=C awk -v words="$words" -v limit="$((total < 1048576 ? total - 3 : 1048576))" 'BEGIN {
    srand(20261222)
    n = split(words, w, " ")
    size = 0
    for (;;) {
      target = 60 + int(rand() * 31)
      line = ""
      while (length(line) < target) line = line (line == "" ? "" : " ") w[1 + int(rand() * n)]
      if (size + length(line) + 2 > limit) break
      printf "%s\r\n", line
      size += length(line) + 2
    }
  }' > "$block"
  local count=$(((total - 3) / $(stat -c %s "$block")))
  {
    printf '\xef\xbb\xbf'
    for ((k = 0; k < count; k++)); do cat "$block"; done
  } > "$file"
  rm -f "$block"
}

# Inputs: made once by import_file --generate (or generate_lines) and reused while present.
input() { echo "$scratch/cvbench-$1-$2.txt"; }
for kind in "${kinds[@]}"; do
  for s in "$size" 1M; do
    file=$(input "$kind" "$s")
    if [[ ! -s $file ]]; then
      say "writing $file"
      case $kind in
        ascii-crlf | utf8-mixed) generate_lines "$kind" "$s" "$file.part" ;;
        *) "$import_file" --generate "$kind" "$s" "$file.part" ;;
      esac
      mv "$file.part" "$file"
    fi
  done
done

say "warming the page cache"
for kind in "${kinds[@]}"; do
  cat "$(input "$kind" "$size")" "$(input "$kind" "$size")" > /dev/null
done

# run RUNS FILE COMMAND...: runs COMMAND with FILE on standard input and standard output to
# /dev/null; sets `seconds` to the fastest wall time and `rss_kib` to the largest peak RSS.
run() {
  local runs=$1 file=$2
  shift 2
  seconds=
  rss_kib=0
  local n start end took rss
  for ((n = 0; n < runs; n++)); do
    start=$EPOCHREALTIME
    if ! /usr/bin/time -v -o "$work/time" "$@" < "$file" > /dev/null 2> "$work/stderr"; then
      echo "compare.sh: failed: $* < $file" >&2
      cat "$work/stderr" "$work/time" >&2
      exit 1
    fi
    end=$EPOCHREALTIME
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    if [[ -z $seconds ]] || awk -v a="$took" -v b="$seconds" 'BEGIN { exit !(a < b) }'; then
      seconds=$took
    fi
    if ((rss > rss_kib)); then rss_kib=$rss; fi
  done
}

commands=(cat tr dos2unix import import-all cvhost cat-pipe cvhost-pipe)
[[ -n $before ]] && commands+=(import-before cvhost-before cvhost-pipe-before)
declare -A title=(
  [cat]="cat FILE"
  [tr]="tr -d '\\r' < FILE"
  [dos2unix]="dos2unix < FILE"
  [import]="module import, default options"
  [import-all]="module import, every clean-up option"
  [cvhost]="cvhost import --format text FILE"
  [cat-pipe]="cat FILE \\| cat"
  [cvhost-pipe]="cvhost import --format text FILE \\| cat"
  [import-before]="module import, default options (--before build)"
  [cvhost-before]="cvhost import --format text FILE (--before build)"
  [cvhost-pipe-before]="cvhost import --format text FILE \\| cat (--before build)"
)
# Names in the chart's key.
declare -A short=(
  [cat]="cat"
  [tr]="tr -d CR"
  [dos2unix]="dos2unix"
  [import]="module import (default options)"
  [import-all]="module import (every clean-up option)"
  [cvhost]="cvhost import --format text"
  [cat-pipe]="cat | cat"
  [cvhost-pipe]="cvhost import --format text | cat"
  [import-before]="module import (before)"
  [cvhost-before]="cvhost (before)"
  [cvhost-pipe-before]="cvhost | cat (before)"
)
declare -A secs rss bytes
for kind in "${kinds[@]}"; do
  file=$(input "$kind" "$size")
  bytes[$kind]=$(stat -c %s "$file")
  say "measuring ${label[$kind]} (${bytes[$kind]} bytes)"
  for c in "${commands[@]}"; do
    case $c in
      cat) run "$repeat" "$file" cat "$file" ;;
      tr) run "$repeat" "$file" tr -d '\r' ;;
      dos2unix) run 1 "$file" dos2unix ;;
      import) run "$repeat" "$file" "$import_file" "$file" ;;
      import-all) run "$repeat" "$file" "$import_file" --clean-up all "$file" ;;
      cvhost) run "$repeat" "$file" "$cvhost" import --format text "$file" ;;
      cat-pipe) run "$repeat" "$file" bash -c 'cat "$1" | cat' - "$file" ;;
      cvhost-pipe) run "$repeat" "$file" bash -c '"$1" import --format text "$2" | cat' - "$cvhost" "$file" ;;
      import-before) run "$repeat" "$file" "$import_file" --module "$before/plaintext.cvrd" "$file" ;;
      cvhost-before) run "$repeat" "$file" "$before/cvhost" import --format text "$file" ;;
      cvhost-pipe-before)
        run "$repeat" "$file" bash -c '"$1" import --format text "$2" | cat' - "$before/cvhost" "$file" ;;
    esac
    secs[$kind,$c]=$seconds
    rss[$kind,$c]=$rss_kib
  done
  run 1 "$(input "$kind" 1M)" "$cvhost" import --format text "$(input "$kind" 1M)"
  rss[$kind,cvhost-1M]=$rss_kib
done

# CanRead on code-page text (no byte-order mark, so the whole 64 KiB sample is classified).
say "measuring CanRead"
canread_us=$("$import_bench" --benchmark_filter='^CanRead/codepage$' --benchmark_format=csv 2> /dev/null |
  awk -F, '$1 == "\"CanRead/codepage\"" {
    f = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : $5 == "s" ? 1e6 : 1
    printf "%.1f", $3 * f }')

gbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.2f", b / s / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# The table, as Markdown.
table=$work/table.md
{
  echo "| Input | Command | Seconds | GB/s | Ratio to cat | Peak RSS (MiB) |"
  echo "|---|---|--:|--:|--:|--:|"
  for kind in "${kinds[@]}"; do
    for c in "${commands[@]}"; do
      s=${secs[$kind,$c]}
      echo "| ${label[$kind]} | ${title[$c]} | $s | $(gbps "${bytes[$kind]}" "$s") |" \
        "$(ratio "${secs[$kind,cat]}" "$s") | $(mib "${rss[$kind,$c]}") |"
    done
    echo "| ${label[$kind]} (1 MiB) | ${title[cvhost]} | | | | $(mib "${rss[$kind,cvhost-1M]}") |"
  done
} > "$table"

# The goals.
goals=$work/goals.txt
check() {  # check NAME CONDITION-AWK-EXPRESSION DETAIL
  if awk "BEGIN { exit !($2) }"; then echo "PASS  $1 ($3)"; else echo "MISS  $1 ($3)"; fi
}
{
  for kind in "${kinds[@]}"; do
    l=${label[$kind]}
    r=$(ratio "${secs[$kind,cat]}" "${secs[$kind,import]}")
    check "$l: module import, default options, >= 0.3 of cat" "$r >= 0.3" "$r"
    r=$(ratio "${secs[$kind,cat]}" "${secs[$kind,import-all]}")
    check "$l: module import, every clean-up option, >= 0.2 of cat" "$r >= 0.2" "$r"
    r=$(ratio "${secs[$kind,tr]}" "${secs[$kind,cvhost]}")
    check "$l: cvhost >= 3 x tr -d '\\r'" "$r >= 3" "${r}x"
    big=${rss[$kind,cvhost]}
    small=${rss[$kind,cvhost-1M]}
    check "$l: cvhost peak RSS on $size < 16 MiB" "$big < 16384" "$(mib "$big") MiB"
    check "$l: cvhost peak RSS on $size within 10 % of 1 MiB" \
      "$big <= 1.1 * $small && $big >= 0.9 * $small" "$(mib "$big") vs $(mib "$small") MiB"
  done
  r=$(ratio "${secs[utf8-mixed,cat-pipe]}" "${secs[utf8-mixed,cvhost-pipe]}")
  check "${label[utf8-mixed]}: cvhost through a pipe >= 0.6 of cat through a pipe" "$r >= 0.6" "$r"
  r=$(ratio "${secs[utf8-crlf,cat]}" "${secs[utf8-crlf,import]}")
  check "${label[utf8-crlf]}: module import, default options, >= 0.5 of cat" "$r >= 0.5" "$r"
  r=$(ratio "${secs[utf16le,import]}" "${secs[utf16be,import]}")
  check "UTF-16BE module import within 10 % of UTF-16LE (BE speed / LE speed >= 0.9)" "$r >= 0.9" "$r"
  if [[ -n $before ]]; then
    r=$(ratio "${secs[utf16le,import-before]}" "${secs[utf16be,import-before]}")
    check "UTF-16BE module import of the --before build, BE speed / LE speed (for comparison)" \
      "$r >= 0.9" "$r"
    for kind in ascii-crlf utf8-mixed; do
      for c in cvhost cvhost-pipe; do
        r=$(ratio "${secs[$kind,${c}-before]}" "${secs[$kind,$c]}")
        check "${label[$kind]}: $c no slower than the --before build (>= 0.95 of its speed)" \
          "$r >= 0.95" "$r"
      done
    done
  fi
  check "CanRead on a 64 KiB sample well under a millisecond (< 0.1 ms)" \
    "${canread_us:-1e9} < 100" "${canread_us:-?} us"
} > "$goals"

# The chart: throughput by input and command, on a logarithmic axis.
data=$work/chart.dat
{
  printf '"Input"'
  for c in "${commands[@]}"; do printf ' "%s"' "${short[$c]}"; done
  echo
  for kind in "${kinds[@]}"; do
    printf '"%s"' "${label[$kind]}"
    for c in "${commands[@]}"; do printf ' %s' "$(gbps "${bytes[$kind]}" "${secs[$kind,$c]}")"; done
    echo
  done
} > "$data"
gnuplot <<EOF
set terminal pngcairo size 1000,600 font "sans,10" noenhanced
set output "$results/throughput.png"
set title "Throughput on $size inputs from the page cache (higher is better)"
set ylabel "GB/s (10^9 bytes per second, logarithmic)"
set logscale y
set yrange [0.01:*]
set grid ytics
set key below horizontal maxrows 2
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
plot for [i=2:$((${#commands[@]} + 1))] "$data" using i:xtic(1) title columnheader(i)
EOF

# The machine.
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
cores=$(nproc)
cache=$(awk -F': ' '/^cache size/ { print $2; exit }' /proc/cpuinfo)
mhz=$(awk -F': ' '/^cpu MHz/ { printf "%.0f", $2; exit }' /proc/cpuinfo)
simd=$(grep -m 1 -o -w -e sse2 -e avx2 -e avx512bw /proc/cpuinfo | sort -u | paste -sd ' ')
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
kernel=$(uname -sr)
compiler_path=$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$build/CMakeCache.txt")
compiler=$("${compiler_path:-c++}" --version | head -n 1)
build_type=$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$build/CMakeCache.txt")

{
  echo "# Import throughput, side by side"
  echo
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/compare.sh --size $size\`."
  echo
  echo "- CPU: $cpu, $cores cores available, ${mhz} MHz, cache $cache, ${simd:-no SSE2/AVX2}; memory $memory"
  echo "- Kernel: $kernel"
  echo "- Compiler: $compiler; build type ${build_type:-unset}"
  [[ -n $before ]] && echo "- Before: the cvhost of $before, run side by side"
  echo "- Inputs: $size each (K, M, G: powers of 1024), from the page cache; seconds are the fastest of $repeat runs" \
    "(dos2unix: one run), wall clock of the whole process; peak RSS from /usr/bin/time -v."
  echo "- dos2unix runs as a filter (standard input to standard output). The module import is" \
    "\`bench/import_file\`: one process per run loads plaintext.cvrd, imports the file through" \
    "the stand-in framework's file stream and deletes every element as it arrives; \"every" \
    "clean-up option\" is both return options and spaces-to-tab with a count of 4."
  echo
  cat "$table"
  echo
  echo "Goals:"
  echo
  echo '```'
  cat "$goals"
  echo '```'
  echo
  echo "![Throughput by input and command](throughput.png)"
} > "$results/latest.md"

cat "$table"
echo
cat "$goals"
say "wrote $results/latest.md and $results/throughput.png"
