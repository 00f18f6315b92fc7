#!/usr/bin/env bash
# Side-by-side throughput and memory of the plain-text import against cat, tr and dos2unix.
#
# Generates the inputs (UTF-8 with CR LF line ends, UTF-16 LE and BE, code-page text, pure
# ASCII and mixed-script UTF-8, whose lines mix ASCII words with "Straße", "naïve" and "日本語",
# both with CR LF; 256 MiB each by default) in a scratch directory, reusing files already there,
# warms the page cache, then runs on each file, in rounds (each round runs every command once,
# so that a busy moment of the machine costs every command alike; the fastest run counts):
#   cat FILE > /dev/null
#   cvhost import --format summary FILE  (the default import as a user runs it: every story
#                                         counted, no text written)
#   import_file FILE                     (the module through the stand-in framework, every
#   import_file --clean-up all FILE       element deleted as it arrives; default options, and
#                                         both return options and spaces-to-tab 4)
#   tr -d '\r' < FILE > /dev/null
#   cvhost import --format text FILE > /dev/null
#   cat FILE | cat > /dev/null           (through a pipe, as the text output is mostly used)
#   cvhost import --format text FILE | cat > /dev/null
# dos2unix < FILE > /dev/null (in its filter mode) runs once, outside the rounds: it is slow.
# With --before, the summary import, the module import and the text output through a pipe of
# another build run in the same rounds.
# The normaliser benchmark runs on 512 KiB slices of real prose with CR LF line ends (the
# licence texts of /usr/share/common-licenses, repeated), and import_bench times CanRead on a
# 64 KiB sample of code-page text. cvhost also imports a 1 MiB file of each kind, for the
# memory-does-not-grow check. The table of seconds, GB/s (10^9 bytes per second), the share of
# cat's speed and the peak resident memory (/usr/bin/time -v) and the goals, as PASS or MISS
# lines, go to bench/results/latest.md; the chart, drawn by gnuplot (each command's speed as a
# share of cat's, the import and the text output in a panel each, the goals as lines), to
# bench/results/throughput.png.
#
# Usage: bench/compare.sh [--size SIZE] [--dir DIR] [--build DIR] [--repeat N] [--results DIR]
#                         [--before DIR]
#   --size SIZE    input size, bytes or with K, M or G (powers of 1024); default 256M
#   --dir DIR      scratch directory for the inputs; default $TMPDIR or /tmp
#   --build DIR    build directory with plaintext.cvrd, cvhost, bench/import_file,
#                  bench/import_bench and bench/normalize_bench; default build/release,
#                  configured with the release preset when missing
#   --repeat N     rounds; default 5
#   --results DIR  where latest.md and throughput.png go; default bench/results
#   --before DIR   a directory with an earlier build's cvhost and plaintext.cvrd, run as well
# Needs: bash, coreutils, dos2unix, time (/usr/bin/time), gnuplot (gnuplot-nox), cmake, ninja.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=256M
scratch=${TMPDIR:-/tmp}
build=$repo/build/release
repeat=5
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
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: --repeat takes a positive number of rounds" >&2; exit 1; }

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
say "building plaintext.cvrd, cvhost, import_file, import_bench and normalize_bench in $build"
cmake --build "$build" --target plaintext cvhost import_file import_bench normalize_bench > /dev/null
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

# Real prose with CR LF line ends for the normaliser benchmark: the licence texts, repeated to
# at least 32 slices of 512 KiB.
prose=$scratch/cvbench-prose-crlf.txt
if [[ ! -s $prose ]]; then
  say "writing $prose"
  licences=(/usr/share/common-licenses/*)
  [[ -e ${licences[0]} ]] || { echo "compare.sh: no texts in /usr/share/common-licenses" >&2; exit 1; }
  for _ in $(seq 1 80); do cat "${licences[@]}"; done | sed 's/$/\r/' > "$prose.part"
  mv "$prose.part" "$prose"
fi

# run_once FILE COMMAND...: runs COMMAND once with FILE on standard input and standard output
# to /dev/null; sets `took` to its wall time in seconds and `rss` to its peak RSS in KiB.
run_once() {
  local file=$1 start end
  shift
  start=$EPOCHREALTIME
  if ! /usr/bin/time -v -o "$work/time" "$@" < "$file" > /dev/null 2> "$work/stderr"; then
    echo "compare.sh: failed: $* < $file" >&2
    cat "$work/stderr" "$work/time" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
}

commands=(cat summary import import-all tr text cat-pipe text-pipe dos2unix)
[[ -n $before ]] && commands+=(summary-before import-before text-pipe-before)
declare -A title=(
  [cat]="cat FILE"
  [summary]="cvhost import --format summary FILE"
  [import]="module import, default options"
  [import-all]="module import, every clean-up option"
  [tr]="tr -d '\\r' < FILE"
  [text]="cvhost import --format text FILE"
  [cat-pipe]="cat FILE \\| cat"
  [text-pipe]="cvhost import --format text FILE \\| cat"
  [dos2unix]="dos2unix < FILE"
  [summary-before]="cvhost import --format summary FILE (--before build)"
  [import-before]="module import, default options (--before build)"
  [text-pipe-before]="cvhost import --format text FILE \\| cat (--before build)"
)
# The command each one is measured against: cat, or cat through a pipe.
declare -A base=([text-pipe]=cat-pipe [text-pipe-before]=cat-pipe)
base_of() { echo "${base[$1]:-cat}"; }

# command_line KIND COMMAND: sets `argv` to the command line of COMMAND on the input of KIND.
command_line() {
  local file
  file=$(input "$1" "$size")
  case $2 in
    cat) argv=(cat "$file") ;;
    summary) argv=("$cvhost" import --format summary "$file") ;;
    import) argv=("$import_file" "$file") ;;
    import-all) argv=("$import_file" --clean-up all "$file") ;;
    tr) argv=(tr -d '\r') ;;
    text) argv=("$cvhost" import --format text "$file") ;;
    cat-pipe) argv=(bash -c 'cat "$1" | cat' - "$file") ;;
    text-pipe) argv=(bash -c '"$1" import --format text "$2" | cat' - "$cvhost" "$file") ;;
    dos2unix) argv=(dos2unix) ;;
    summary-before) argv=("$before/cvhost" import --format summary "$file") ;;
    import-before)
      # An earlier module wants the framework it was built with: that build's own import host
      # when it has one.
      if [[ -x $before/bench/import_file ]]; then
        argv=("$before/bench/import_file" "$file")
      else
        argv=("$import_file" --module "$before/plaintext.cvrd" "$file")
      fi
      ;;
    text-pipe-before)
      argv=(bash -c '"$1" import --format text "$2" | cat' - "$before/cvhost" "$file") ;;
  esac
}

declare -A secs rss_of bytes
for kind in "${kinds[@]}"; do bytes[$kind]=$(stat -c %s "$(input "$kind" "$size")"); done
for ((round = 1; round <= repeat; round++)); do
  say "round $round of $repeat"
  for kind in "${kinds[@]}"; do
    for c in "${commands[@]}"; do
      [[ $c == dos2unix ]] && continue
      command_line "$kind" "$c"
      run_once "$(input "$kind" "$size")" "${argv[@]}"
      if [[ -z ${secs[$kind,$c]:-} ]] || awk -v a="$took" -v b="${secs[$kind,$c]}" 'BEGIN { exit !(a < b) }'; then
        secs[$kind,$c]=$took
      fi
      if ((rss > ${rss_of[$kind,$c]:-0})); then rss_of[$kind,$c]=$rss; fi
    done
  done
done
for kind in "${kinds[@]}"; do
  say "dos2unix and the 1 MiB imports on ${label[$kind]}"
  command_line "$kind" dos2unix
  run_once "$(input "$kind" "$size")" "${argv[@]}"
  secs[$kind,dos2unix]=$took
  rss_of[$kind,dos2unix]=$rss
  for c in summary text; do
    small=$(input "$kind" 1M)
    run_once "$small" "$cvhost" import --format "$c" "$small"
    rss_of[$kind,$c-1M]=$rss
  done
done

# CanRead on code-page text (no byte-order mark, so the whole 64 KiB sample is classified).
say "measuring CanRead and the normaliser on real CR LF prose"
canread_us=$("$import_bench" --benchmark_filter='^CanRead/codepage$' --benchmark_format=csv 2> /dev/null |
  awk -F, '$1 == "\"CanRead/codepage\"" {
    f = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : $5 == "s" ? 1e6 : 1
    printf "%.1f", $3 * f }')
# The normaliser on the prose's slices, default options, each path the processor has: GB/s.
declare -A normalize_gbps
while IFS=, read -r name gbps; do
  normalize_gbps[$name]=$gbps
done < <("$build/bench/normalize_bench" --slices_from="$prose" \
  --benchmark_filter='^NormalizeFile/8/default/' --benchmark_format=csv 2> /dev/null |
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "bytes_per_second") col = i; next }
    col && $1 ~ /NormalizeFile/ { gsub(/"/, "", $1); split($1, p, "/")
      printf "%s,%.2f\n", p[4], $col / 1e9 }')

gbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.2f", b / s / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
share() { ratio "${secs[$1,$(base_of "$2")]}" "${secs[$1,$2]}"; }

# The table, as Markdown.
table=$work/table.md
{
  echo "| Input | Command | Seconds | GB/s | Share of cat's speed | Peak RSS (MiB) |"
  echo "|---|---|--:|--:|--:|--:|"
  for kind in "${kinds[@]}"; do
    for c in "${commands[@]}"; do
      s=${secs[$kind,$c]}
      b=$(base_of "$c")
      r=$(share "$kind" "$c")
      [[ $b == cat-pipe ]] && r="$r of cat \\| cat"
      echo "| ${label[$kind]} | ${title[$c]} | $s | $(gbps "${bytes[$kind]}" "$s") | $r |" \
        "$(mib "${rss_of[$kind,$c]}") |"
    done
    for c in summary text; do
      echo "| ${label[$kind]} (1 MiB) | ${title[$c]} | | | | $(mib "${rss_of[$kind,$c-1M]}") |"
    done
  done
  for path in scalar sse2 avx2 avx512; do
    [[ -n ${normalize_gbps[$path]:-} ]] || continue
    echo "| real CR LF prose, 512 KiB slices | normaliser, default options, $path | | ${normalize_gbps[$path]} | | |"
  done
} > "$table"

# The goals.
goals=$work/goals.txt
check() {  # check NAME CONDITION-AWK-EXPRESSION DETAIL
  if awk "BEGIN { exit !($2) }"; then echo "PASS  $1 ($3)"; else echo "MISS  $1 ($3)"; fi
}
# Goal lines of the chart: panel, input, share.
goal_lines=$work/goal-lines.txt
: > "$goal_lines"
goal() {  # goal PANEL KIND COMMAND SHARE
  local r
  r=$(share "$2" "$3")
  check "${label[$2]}: ${title[$3]//\\/} >= $4 of $(base_of "$3" | sed 's/cat-pipe/cat | cat/')" \
    "$r >= $4" "$r"
  echo "$1 $2 $4" >> "$goal_lines"
}
{
  goal import ascii-crlf summary 0.7
  goal import utf8-mixed summary 0.7
  goal text ascii-crlf text-pipe 0.95
  goal text utf8-mixed text-pipe 0.85
  goal text utf16be text-pipe 0.7
  for c in summary import; do
    r=$(ratio "${secs[utf16le,$c]}" "${secs[utf16be,$c]}")
    check "UTF-16BE ${title[$c]} at least 0.95 of UTF-16LE's speed" "$r >= 0.95" "$r"
  done
  avx2=${normalize_gbps[avx2]:-}
  if [[ -n $avx2 ]]; then
    check "normaliser on real CR LF prose slices, AVX2, >= 20 GB/s" "$avx2 >= 20" "$avx2 GB/s"
  else
    echo "SKIP  normaliser on real CR LF prose slices, AVX2, >= 20 GB/s (no AVX2 here)"
  fi
  peak=0
  for kind in "${kinds[@]}"; do
    for c in summary text summary-1M text-1M; do
      ((${rss_of[$kind,$c]} > peak)) && peak=${rss_of[$kind,$c]}
    done
  done
  check "cvhost peak RSS below 8 MiB on $size and on 1 MiB, every input" "$peak < 8192" \
    "$(mib "$peak") MiB at most"
  check "CanRead on a 64 KiB sample well under a millisecond (< 0.1 ms)" \
    "${canread_us:-1e9} < 100" "${canread_us:-?} us"
} > "$goals"

# The chart: each command's speed as a share of cat's (cat | cat's for the pipes), the import
# in one panel and the text output in the other, a colour per series, the goals as lines.
import_series=(summary import import-all)
text_series=(text text-pipe)
if [[ -n $before ]]; then
  import_series+=(summary-before import-before)
  text_series+=(text-pipe-before)
fi
declare -A short=(
  [summary]="cvhost import --format summary"
  [import]="module import (default options)"
  [import-all]="module import (every clean-up option)"
  [text]="cvhost text output (share of cat)"
  [text-pipe]="cvhost text output | cat (share of cat | cat)"
  [summary-before]="cvhost summary (--before build)"
  [import-before]="module import (--before build)"
  [text-pipe-before]="cvhost text | cat (--before build)"
)
declare -A colour=(
  [summary]="#1b6ca8" [import]="#2ca02c" [import-all]="#98df8a"
  [text]="#ff7f0e" [text-pipe]="#d62728"
  [summary-before]="#9ecae1" [import-before]="#c7e9c0" [text-pipe-before]="#fcae91"
)
chart_data() {  # chart_data FILE SERIES...: a row per input, a column per series
  local file=$1 kind c
  shift
  {
    printf '"Input"'
    for c in "$@"; do printf ' "%s"' "${short[$c]}"; done
    echo
    for kind in "${kinds[@]}"; do
      printf '"%s"' "${label[$kind]/ scripts/}"
      for c in "$@"; do printf ' %s' "$(share "$kind" "$c")"; done
      echo
    done
  } > "$file"
}
chart_data "$work/import.dat" "${import_series[@]}"
chart_data "$work/text.dat" "${text_series[@]}"
# plot_panel PANEL FILE SERIES...: the gnuplot commands of one panel.
plot_panel() {
  local panel=$1 file=$2 i=0 n kind goalshare index x0 x1 c
  shift 2
  n=$#
  echo "unset arrow"
  # Room above the highest bar, goal and cat's own 1.
  awk -v panel="$panel" 'FNR == NR { if ($1 == panel && $3 > top) top = $3; next }
    FNR > 1 { for (i = 2; i <= NF; i++) if ($i + 0 > top) top = $i + 0 }
    END { if (top < 1) top = 1; printf "set yrange [0:%.2f]\n", top * 1.1 }' \
    top=0 "$goal_lines" "$file"
  # A goal is a dashed line over the bars of its input (the cluster at x = index of the input).
  while read -r p kind goalshare; do
    [[ $p == "$panel" ]] || continue
    for index in "${!kinds[@]}"; do [[ ${kinds[$index]} == "$kind" ]] && break; done
    x0=$(awk -v i="$index" 'BEGIN { print i - 0.4 }')
    x1=$(awk -v i="$index" 'BEGIN { print i + 0.4 }')
    echo "set arrow from $x0, $goalshare to $x1, $goalshare nohead front lw 2.5 dt 2 lc rgb '#000000'"
  done < "$goal_lines"
  printf 'plot'
  for c in "$@"; do
    i=$((i + 1))
    printf ' "%s" using %d:xtic(1) title columnheader(%d) lc rgb "%s"%s' \
      "$file" $((i + 1)) $((i + 1)) "${colour[$c]}" "$([[ $i -lt $n ]] && echo ,)"
  done
  echo ", NaN with lines lw 2.5 dt 2 lc rgb '#000000' title 'goal'"
}
gnuplot <<EOF
set terminal pngcairo size 1000,860 font "sans,10" noenhanced
set output "$results/throughput.png"
set multiplot layout 2,1 title "Speed as a share of cat's on $size inputs from the page cache (higher is better; 1 = cat)"
set grid ytics
set key below horizontal maxcols 3
set lmargin 10
set rmargin 3
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set boxwidth 0.9
set ylabel "share of cat FILE's speed"
set title "Import (no text written)"
$(plot_panel import "$work/import.dat" "${import_series[@]}")
set title "Text output"
set ylabel "share of cat's speed"
$(plot_panel text "$work/text.dat" "${text_series[@]}")
unset multiplot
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
  [[ -n $before ]] && echo "- Before: the cvhost and module of $before, run in the same rounds"
  echo "- Inputs: $size each (K, M, G: powers of 1024), from the page cache; seconds are the fastest of $repeat interleaved rounds" \
    "(dos2unix: one run), wall clock of the whole process; peak RSS from /usr/bin/time -v."
  echo "- dos2unix runs as a filter (standard input to standard output). The module import is" \
    "\`bench/import_file\`: one process per run loads plaintext.cvrd, imports the file through" \
    "the stand-in framework's file stream and deletes every element as it arrives; \"every" \
    "clean-up option\" is both return options and spaces-to-tab with a count of 4. The" \
    "normaliser figure is \`normalize_bench --slices_from\` on the licence texts of" \
    "/usr/share/common-licenses with CR LF line ends, the normaliser's own time only."
  echo
  cat "$table"
  echo
  echo "Goals:"
  echo
  echo '```'
  cat "$goals"
  echo '```'
  echo
  echo "![Speed as a share of cat's, import and text output](throughput.png)"
} > "$results/latest.md"

cat "$table"
echo
cat "$goals"
say "wrote $results/latest.md and $results/throughput.png"
