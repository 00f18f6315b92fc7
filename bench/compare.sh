#!/usr/bin/env bash
# The import's speed against the work it must do, and cvhost against its peers, side by side.
#
# An import must copy the text twice: the stream's read into the reader's 512 KiB slice buffer
# and the store's write of each slice. bench/read_copy does exactly that and nothing else; it is
# the limit that every import figure is given as a share of. The text output through a pipe is
# given as a share of bench/widened_cat, a cat that widens its output pipe to 1 MiB as cvhost does
# (a plain `cat | cat` waits on the default 64 KiB pipe, which would flatter cvhost).
#
# Generates the inputs in a scratch directory (reused while present): prose lines of 60 to 90
# bytes with CR LF line ends, in
#   ascii-crlf   pure ASCII, no mark
#   utf8-mixed   UTF-8 with its mark; six of every nineteen words "Straße", "naïve", "日本語"
#   utf16le      the same text as UTF-16 LE with its mark
#   utf16be      the same text as UTF-16 BE with its mark
#   cp1252       Western European words ("café", "naïve", "Straße", “quotes”) in Windows-1252
#   shift-jis    Japanese prose with ASCII words, in Shift-JIS (cvhost --charset shift_jis)
#   gb18030      Simplified Chinese prose with ASCII words, in GB18030
#   big5         Traditional Chinese prose with ASCII words, in Big 5 (code page 950)
#   ksc5601      Korean prose with ASCII words, in KSC5601 (code page 949)
# warms the page cache, then runs every command on every input in rounds pinned to two CPUs
# (each round runs every command once, so that a busy moment of the machine costs every command
# alike; the fastest run counts):
#   read_copy FILE                            the limit
#   cat FILE > /dev/null                      for reference
#   cvhost import --format summary FILE       the default import as a user runs it
#   import_file FILE                          the module through the stand-in framework,
#   import_file --clean-up all FILE           every element deleted as it arrives
#   tr -d '\r' < FILE > /dev/null             a peer
#   cvhost import --format text FILE > /dev/null
#   widened_cat FILE | cat > /dev/null           the limit of a pipe
#   cvhost import --format text FILE | cat > /dev/null
#   iconv -f SET -t UTF-8 FILE > /dev/null    a peer, on the code-page inputs
# (the code-page inputs with their --charset, where the default would not read them). Then
# `cvhost import -j 1`, `-j 2` and `-j 4` on 32 files of 16 MiB (text output, after a check that
# -j 4 writes the bytes -j 1 writes), with `xargs -P 1`, `-P 2` and `-P 4` running one cvhost per
# file beside them; start-up (a 4 KiB import against cat, 200
# runs a round); dos2unix once per input, outside the rounds (it is slow); the normaliser
# benchmark on real CR LF prose (the licence texts of /usr/share/common-licenses) and CanRead.
# With --before DIR, an earlier build's summary import, module import and text output through a
# pipe run in the same rounds, and the outputs of both builds are compared byte for byte (the
# text output of every input, and the stories and stored bytes of the module import): a
# difference fails the run.
#
# Writes the table (seconds, GB/s, share of the limit or of the widened pipe, peak RSS), the
# goals as PASS or MISS lines and the chart (bench/results/throughput.png, gnuplot) into
# bench/results/latest.md.
#
# Usage: bench/compare.sh [--size SIZE] [--dir DIR] [--build DIR] [--repeat N] [--results DIR]
#                         [--before DIR] [--cpus LIST] [--kinds LIST] [--no-jobs]
#   --size SIZE    input size, bytes or with K, M or G (powers of 1024); default 256M
#   --dir DIR      scratch directory for the inputs; default $TMPDIR or /tmp
#   --build DIR    build directory with plaintext.cvrd, cvhost and the bench/ programs; default
#                  build/release, configured with the release preset when missing
#   --repeat N     rounds; default 7
#   --results DIR  where latest.md and throughput.png go; default bench/results
#   --before DIR   a directory with an earlier build's cvhost and plaintext.cvrd, run as well
#   --cpus LIST    the CPUs every command is pinned to (taskset -c); default the first two that
#                  this process may use
#   --kinds LIST   the inputs, separated by commas; default all of the above
#   --no-jobs      leave out the -j runs
# Needs: bash, coreutils, util-linux (taskset), iconv, dos2unix, time (/usr/bin/time), gnuplot
# (gnuplot-nox), python3, cmake, ninja.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=256M
scratch=${TMPDIR:-/tmp}
build=$repo/build/release
repeat=7
results=$repo/bench/results
before=
cpus=
kinds=(ascii-crlf utf8-mixed utf16le utf16be cp1252 shift-jis gb18030 big5 ksc5601)
jobs_runs=1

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
    --cpus) cpus=${2:?}; shift 2 ;;
    --kinds) IFS=, read -r -a kinds <<< "${2:?}"; shift 2 ;;
    --no-jobs) jobs_runs=0; shift ;;
    -h|--help) usage ;;
    *) echo "compare.sh: unknown argument $1" >&2; usage ;;
  esac
done
[[ $size =~ ^[0-9]+[KMG]?$ ]] || { echo "compare.sh: --size takes bytes or a number with K, M or G" >&2; exit 1; }
[[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: --repeat takes a positive number of rounds" >&2; exit 1; }

for tool in dos2unix gnuplot tr cat iconv taskset python3 sha256sum; do
  command -v "$tool" > /dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done
[[ -z $before || -x $before/cvhost ]] || { echo "compare.sh: $before/cvhost is missing" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "compare.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

say() { echo "compare.sh: $*" >&2; }

# Every input kind: its label, the --charset cvhost needs (none where the default reads it),
# the catalogue entry import_file sets, iconv's name of the set, and the words of its prose.
declare -A label=([ascii-crlf]="ASCII CRLF" [utf8-mixed]="UTF-8 mixed scripts CRLF"
  [utf16le]="UTF-16LE" [utf16be]="UTF-16BE" [cp1252]="CP1252" [shift-jis]="Shift-JIS"
  [gb18030]="GB18030" [big5]="Big 5" [ksc5601]="KSC5601")
declare -A cvcharset=([shift-jis]=shift_jis [gb18030]=gb18030 [big5]=big5 [ksc5601]=euc-kr)
declare -A entry=([shift-jis]=ShiftJIS [gb18030]=GB18030 [big5]="Chinese Big 5" [ksc5601]=KSC5601)
declare -A iconv_set=([cp1252]=CP1252 [shift-jis]=SHIFT_JIS [gb18030]=GB18030 [big5]=CP950
  [ksc5601]=CP949)
ascii_words="the of and text line word reader story slice import plain value host"
declare -A words=(
  [ascii-crlf]="$ascii_words"
  [utf8-mixed]="$ascii_words Straße naïve 日本語 Straße naïve 日本語"
  [cp1252]="$ascii_words café naïve Straße “quoted” résumé Größe"
  [shift-jis]="the text of 日本語 文字列 読み込み 段落 表示 変換 テキスト ファイル 東京 漢字 ひらがな カタカナ 取り込み 文章"
  [gb18030]="the text of 中文 文本 读取 段落 显示 转换 文件 北京 汉字 简体 导入 文章 字符 编码"
  [big5]="the text of 中文 文字 讀取 段落 顯示 轉換 檔案 臺北 漢字 繁體 匯入 文章 字元 編碼"
  [ksc5601]="the text of 한국어 텍스트 읽기 문단 표시 변환 파일 서울 한글 문장 가져오기 글자 부호"
)
for kind in "${kinds[@]}"; do
  [[ -n ${label[$kind]:-} ]] || { echo "compare.sh: unknown input kind $kind" >&2; exit 1; }
done
is_codepage() { [[ -n ${iconv_set[$1]:-} ]]; }

# The CPUs: the first two this process may use, unless --cpus names them.
if [[ -z $cpus ]]; then
  cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
fi
pin=(taskset -c "$cpus")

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
say "building plaintext.cvrd, cvhost and the bench programs in $build"
cmake --build "$build" --target plaintext cvhost import_file import_bench normalize_bench \
  read_copy widened_cat > /dev/null
import_file=$build/bench/import_file
import_bench=$build/bench/import_bench
read_copy=$build/bench/read_copy
widened_cat=$build/bench/widened_cat
cvhost=$build/cvhost

mkdir -p "$scratch" "$results"
work=$(mktemp -d "$scratch/cvbench-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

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

# prose_block KIND FILE: about 1 MiB (at most SIZE) of UTF-8 prose without a mark, whole lines
# of 60 to 90 bytes of the kind's words with CR LF, the same every time.
prose_block() {
  local kind=$1 file=$2 total source=$1
  total=$(bytes_of "$size")
  case $kind in utf16le | utf16be) source=utf8-mixed ;; esac
  LC_ALL=C awk -v words="${words[$source]}" -v limit="$((total < 1048576 ? total - 4 : 1048576))" 'BEGIN {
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
  }' > "$file"
}

# generate KIND SIZE FILE: the input of KIND, of at most SIZE bytes: its mark, then its block
# in its encoding, repeated.
generate() {
  local kind=$1 total file=$3 block=$3.block encoded=$3.encoded count
  total=$(bytes_of "$2")
  prose_block "$kind" "$block"
  case $kind in
    ascii-crlf | utf8-mixed) cp "$block" "$encoded" ;;
    utf16le) iconv -f UTF-8 -t UTF-16LE "$block" > "$encoded" ;;
    utf16be) iconv -f UTF-8 -t UTF-16BE "$block" > "$encoded" ;;
    *) iconv -f UTF-8 -t "${iconv_set[$kind]}" "$block" > "$encoded" ;;
  esac
  {
    case $kind in
      utf8-mixed) printf '\xef\xbb\xbf' ;;
      utf16le) printf '\xff\xfe' ;;
      utf16be) printf '\xfe\xff' ;;
    esac
    count=$(((total - 3) / $(stat -c %s "$encoded")))
    ((count > 0)) || count=1
    for ((k = 0; k < count; k++)); do cat "$encoded"; done
  } > "$file"
  rm -f "$block" "$encoded"
}

input() { echo "$scratch/cvbench2-$1-$2.txt"; }
for kind in "${kinds[@]}"; do
  for s in "$size" 1M; do
    file=$(input "$kind" "$s")
    if [[ ! -s $file ]]; then
      say "writing $file"
      generate "$kind" "$s" "$file.part"
      mv "$file.part" "$file"
    fi
  done
done

# The -j inputs: 32 files of 16 MiB of mixed-script UTF-8.
jobs_files=()
if ((jobs_runs)); then
  jobs_dir=$scratch/cvbench2-jobs
  mkdir -p "$jobs_dir"
  one=$jobs_dir/one.txt
  [[ -s $one ]] || { generate utf8-mixed 16M "$one.part" && mv "$one.part" "$one"; }
  for ((k = 1; k <= 32; k++)); do
    f=$jobs_dir/file-$k.txt
    [[ -s $f ]] || cp "$one" "$f"
    jobs_files+=("$f")
  done
fi

tiny=$work/tiny.txt
head -c 4096 "$(input ascii-crlf 1M)" > "$tiny"

say "warming the page cache"
for kind in "${kinds[@]}"; do cat "$(input "$kind" "$size")" "$(input "$kind" "$size")" > /dev/null; done
((jobs_runs)) && cat "${jobs_files[@]}" > /dev/null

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

# run_once FILE COMMAND...: runs COMMAND once, pinned, with FILE on standard input and standard
# output to /dev/null; sets `took` to its wall time in seconds and `rss` to its peak RSS in KiB.
run_once() {
  local file=$1 start end
  shift
  start=$EPOCHREALTIME
  if ! "${pin[@]}" /usr/bin/time -v -o "$work/time" "$@" < "$file" > /dev/null 2> "$work/stderr"; then
    echo "compare.sh: failed: $* < $file" >&2
    cat "$work/stderr" "$work/time" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
}

commands=(limit cat summary import import-all tr text widecat-pipe text-pipe iconv)
[[ -n $before ]] && commands+=(summary-before import-before text-pipe-before)
declare -A title=(
  [limit]="read_copy FILE (the limit)"
  [cat]="cat FILE"
  [summary]="cvhost import --format summary FILE"
  [import]="module import, default options"
  [import-all]="module import, every clean-up option"
  [tr]="tr -d '\\r' < FILE"
  [text]="cvhost import --format text FILE"
  [widecat-pipe]="widened_cat FILE \\| cat (the limit of a pipe)"
  [text-pipe]="cvhost import --format text FILE \\| cat"
  [iconv]="iconv -f SET -t UTF-8 FILE"
  [dos2unix]="dos2unix < FILE"
  [summary-before]="cvhost import --format summary FILE (--before build)"
  [import-before]="module import, default options (--before build)"
  [text-pipe-before]="cvhost import --format text FILE \\| cat (--before build)"
)
# The command each one is measured against: the limit, or the widened pipe.
declare -A base=([text-pipe]=widecat-pipe [text-pipe-before]=widecat-pipe [widecat-pipe]=widecat-pipe)
base_of() { echo "${base[$1]:-limit}"; }
applies() {  # applies KIND COMMAND: whether COMMAND runs on KIND
  case $2 in
    iconv) is_codepage "$1" ;;
    *) true ;;
  esac
}

# command_line KIND COMMAND: sets `argv` to the command line of COMMAND on the input of KIND.
command_line() {
  local file cs=() es=()
  file=$(input "$1" "$size")
  [[ -n ${cvcharset[$1]:-} ]] && cs=(--charset "${cvcharset[$1]}")
  [[ -n ${entry[$1]:-} ]] && es=(--charset "${entry[$1]}")
  case $2 in
    limit) argv=("$read_copy" "$file") ;;
    cat) argv=(cat "$file") ;;
    summary) argv=("$cvhost" import --format summary "${cs[@]}" "$file") ;;
    import) argv=("$import_file" "${es[@]}" "$file") ;;
    import-all) argv=("$import_file" --clean-up all "${es[@]}" "$file") ;;
    tr) argv=(tr -d '\r') ;;
    text) argv=("$cvhost" import --format text "${cs[@]}" "$file") ;;
    widecat-pipe) argv=(bash -c '"$1" "$2" | cat' - "$widened_cat" "$file") ;;
    text-pipe) argv=(bash -c '"$@" | cat' - "$cvhost" import --format text "${cs[@]}" "$file") ;;
    iconv) argv=(iconv -f "${iconv_set[$1]}" -t UTF-8 "$file") ;;
    dos2unix) argv=(dos2unix) ;;
    summary-before) argv=("$before/cvhost" import --format summary "${cs[@]}" "$file") ;;
    import-before)
      # An earlier module wants the framework it was built with: that build's own import host
      # when it has one.
      if [[ -x $before/bench/import_file ]]; then
        argv=("$before/bench/import_file" "${es[@]}" "$file")
      else
        argv=("$import_file" --module "$before/plaintext.cvrd" "${es[@]}" "$file")
      fi
      ;;
    text-pipe-before)
      argv=(bash -c '"$@" | cat' - "$before/cvhost" import --format text "${cs[@]}" "$file") ;;
  esac
}

# The outputs of both builds, byte for byte.
declare -A same
if [[ -n $before ]]; then
  say "comparing the outputs with the --before build's"
  for kind in "${kinds[@]}"; do
    file=$(input "$kind" "$size")
    cs=()
    [[ -n ${cvcharset[$kind]:-} ]] && cs=(--charset "${cvcharset[$kind]}")
    now=$("$cvhost" import --format text "${cs[@]}" "$file" 2> /dev/null | sha256sum)
    then=$("$before/cvhost" import --format text "${cs[@]}" "$file" 2> /dev/null | sha256sum)
    command_line "$kind" import
    now_import=$("${argv[@]}" | grep -o 'stories=[0-9]* stored=[0-9]*')
    command_line "$kind" import-before
    then_import=$("${argv[@]}" | grep -o 'stories=[0-9]* stored=[0-9]*')
    if [[ $now != "$then" || $now_import != "$then_import" ]]; then
      echo "compare.sh: ${label[$kind]}: the output differs from the --before build's" >&2
      exit 1
    fi
    same[$kind]=1
  done
fi

# The -j runs write what one process writes, in the same order.
if ((jobs_runs)); then
  one_sum=$("$cvhost" import -j 1 --format text "${jobs_files[@]}" | sha256sum)
  four_sum=$("$cvhost" import -j 4 --format text "${jobs_files[@]}" | sha256sum)
  if [[ $one_sum != "$four_sum" ]]; then
    echo "compare.sh: cvhost import -j 4 writes other bytes than -j 1" >&2
    exit 1
  fi
fi

declare -A secs rss_of bytes
for kind in "${kinds[@]}"; do bytes[$kind]=$(stat -c %s "$(input "$kind" "$size")"); done
best() {  # best KEY: keeps the fastest run and the highest peak RSS under KEY
  if [[ -z ${secs[$1]:-} ]] || awk -v a="$took" -v b="${secs[$1]}" 'BEGIN { exit !(a < b) }'; then
    secs[$1]=$took
  fi
  if ((rss > ${rss_of[$1]:-0})); then rss_of[$1]=$rss; fi
}
# startup COMMAND...: 200 runs of COMMAND on the 4 KiB file, one process after another.
startup() {
  "${pin[@]}" bash -c 'for ((i = 0; i < 200; i++)); do "$@" < /dev/null > /dev/null 2>&1; done' - "$@"
}
for ((round = 1; round <= repeat; round++)); do
  say "round $round of $repeat"
  for kind in "${kinds[@]}"; do
    for c in "${commands[@]}"; do
      applies "$kind" "$c" || continue
      command_line "$kind" "$c"
      run_once "$(input "$kind" "$size")" "${argv[@]}"
      best "$kind,$c"
    done
  done
  if ((jobs_runs)); then
    for j in 1 2 4; do
      run_once /dev/null "$cvhost" import -j "$j" --format text "${jobs_files[@]}"
      best "jobs,j$j"
    done
    for p in 1 2 4; do
      run_once /dev/null bash -c 'printf "%s\0" "${@:3}" | xargs -0 -n 1 -P "$1" "$2" import --format text' \
        - "$p" "$cvhost" "${jobs_files[@]}"
      best "jobs,P$p"
    done
  fi
  for c in cvhost cat; do
    start=$EPOCHREALTIME
    if [[ $c == cvhost ]]; then startup "$cvhost" import --format summary "$tiny"; else startup cat "$tiny"; fi
    took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", (b - a) / 200 }')
    rss=0
    best "startup,$c"
  done
done
for kind in "${kinds[@]}"; do
  say "dos2unix and the 1 MiB imports on ${label[$kind]}"
  command_line "$kind" dos2unix
  run_once "$(input "$kind" "$size")" "${argv[@]}"
  secs[$kind,dos2unix]=$took
  rss_of[$kind,dos2unix]=$rss
  cs=()
  [[ -n ${cvcharset[$kind]:-} ]] && cs=(--charset "${cvcharset[$kind]}")
  for c in summary text; do
    small=$(input "$kind" 1M)
    run_once "$small" "$cvhost" import --format "$c" "${cs[@]}" "$small"
    rss_of[$kind,$c-1M]=$rss
  done
done

# CanRead on code-page text (no byte-order mark, so the whole 64 KiB sample is classified).
say "measuring CanRead and the normaliser on real CR LF prose"
canread_us=$("${pin[@]}" "$import_bench" --benchmark_filter='^CanRead/codepage$' --benchmark_format=csv 2> /dev/null |
  awk -F, '$1 == "\"CanRead/codepage\"" {
    f = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : $5 == "s" ? 1e6 : 1
    printf "%.1f", $3 * f }')
# The normaliser on the prose's slices, default options, each path the processor has: GB/s.
declare -A normalize_gbps
while IFS=, read -r name gbps; do
  normalize_gbps[$name]=$gbps
done < <("${pin[@]}" "$build/bench/normalize_bench" --slices_from="$prose" \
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
  echo "| Input | Command | Seconds | GB/s | Share of the limit | Peak RSS (MiB) |"
  echo "|---|---|--:|--:|--:|--:|"
  for kind in "${kinds[@]}"; do
    for c in "${commands[@]}" dos2unix; do
      applies "$kind" "$c" || continue
      s=${secs[$kind,$c]}
      b=$(base_of "$c")
      r=$(share "$kind" "$c")
      [[ $b == widecat-pipe ]] && r="$r of the pipe's"
      echo "| ${label[$kind]} | ${title[$c]} | $s | $(gbps "${bytes[$kind]}" "$s") | $r |" \
        "$(mib "${rss_of[$kind,$c]}") |"
    done
    for c in summary text; do
      echo "| ${label[$kind]} (1 MiB) | ${title[$c]} | | | | $(mib "${rss_of[$kind,$c-1M]}") |"
    done
  done
  if ((jobs_runs)); then
    for j in j1 j2 j4 P1 P2 P4; do
      case $j in
        j*) t="cvhost import -${j/j/j } --format text, 32 files of 16 MiB" ;;
        P*) t="xargs -P ${j#P} cvhost import --format text, 32 files of 16 MiB" ;;
      esac
      echo "| 32 × 16 MiB UTF-8 | $t | ${secs[jobs,$j]} | $(gbps $((32 * 16 * 1048576)) "${secs[jobs,$j]}") | | $(mib "${rss_of[jobs,$j]}") |"
    done
  fi
  for c in cvhost cat; do
    echo "| 4 KiB ASCII | start-up: $c, one run | $(awk -v s="${secs[startup,$c]}" 'BEGIN { printf "%.5f", s }') | | | |"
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
  local r what
  [[ " ${kinds[*]} " == *" $2 "* ]] || return 0
  r=$(share "$2" "$3")
  what=$(base_of "$3" | sed 's/widecat-pipe/widened_cat | cat/; s/limit/the limit/')
  check "${label[$2]}: ${title[$3]//\\/} >= $4 of $what" "$r >= $4" "$r"
  echo "$1 $2 $4" >> "$goal_lines"
}
{
  for kind in ascii-crlf utf8-mixed utf16le utf16be cp1252 shift-jis; do
    goal import "$kind" summary 0.7
  done
  for kind in "${kinds[@]}"; do goal import "$kind" import 0.85; done
  for kind in ascii-crlf utf8-mixed utf16be; do goal text "$kind" text-pipe 0.9; done
  goal text cp1252 text-pipe 0.7
  for kind in shift-jis gb18030 big5 ksc5601; do goal text "$kind" text-pipe 0.3; done
  for kind in shift-jis gb18030 big5 ksc5601; do
    [[ " ${kinds[*]} " == *" $kind "* ]] || continue
    r=$(ratio "${secs[$kind,iconv]}" "${secs[$kind,text]}")
    check "${label[$kind]}: cvhost import --format text FILE >= 8 times iconv's speed" "$r >= 8" "$r"
  done
  if ((jobs_runs)); then
    r=$(ratio "${secs[jobs,j1]}" "${secs[jobs,j4]}")
    check "cvhost import -j 4 on two CPUs >= 1.8 times as fast as -j 1 (32 files of 16 MiB)" "$r >= 1.8" "$r"
  fi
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
  # One import's memory; a -j worker also holds its output until its turn (the table shows it).
  check "cvhost import's peak RSS below 8 MiB on $size and on 1 MiB, every input" "$peak < 8192" \
    "$(mib "$peak") MiB at most"
  check "CanRead on a 64 KiB sample well under a millisecond (< 0.1 ms)" \
    "${canread_us:-1e9} < 100" "${canread_us:-?} us"
} > "$goals"

# The chart: each import's speed as a share of the limit, each text output through a pipe as a
# share of the widened pipe's, a colour per series, the goals as dashed lines.
import_series=(summary import import-all cat)
text_series=(text-pipe)
if [[ -n $before ]]; then
  import_series+=(summary-before import-before)
  text_series+=(text-pipe-before)
fi
declare -A short=(
  [summary]="cvhost import --format summary"
  [import]="module import (default options)"
  [import-all]="module import (every clean-up option)"
  [cat]="cat FILE"
  [text-pipe]="cvhost text output | cat (share of widened_cat | cat)"
  [summary-before]="cvhost summary (--before build)"
  [import-before]="module import (--before build)"
  [text-pipe-before]="cvhost text | cat (--before build)"
)
declare -A colour=(
  [summary]="#1b6ca8" [import]="#2ca02c" [import-all]="#98df8a" [cat]="#bbbbbb"
  [text-pipe]="#d62728"
  [summary-before]="#9ecae1" [import-before]="#c7e9c0" [text-pipe-before]="#fcae91"
)
chart_data() {  # chart_data FILE SERIES...: a row per input, a column per series, tab-separated
  local file=$1 kind c
  shift
  {
    printf 'Input'
    for c in "$@"; do printf '\t%s' "${short[$c]}"; done
    echo
    for kind in "${kinds[@]}"; do
      printf '%s' "${label[$kind]/ scripts/}"
      for c in "$@"; do printf '\t%s' "$(share "$kind" "$c")"; done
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
  awk -v panel="$panel" 'FNR == NR { if ($1 == panel && $3 > top) top = $3; next }
    FNR > 1 { n = split($0, f, "\t"); for (i = 2; i <= n; i++) if (f[i] + 0 > top) top = f[i] + 0 }
    END { if (top < 1) top = 1; printf "set yrange [0:%.2f]\n", top * 1.1 }' \
    top=0 "$goal_lines" "$file"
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
set terminal pngcairo size 1100,860 font "sans,10" noenhanced
set output "$results/throughput.png"
set multiplot layout 2,1 title "Speed as a share of the limit on $size inputs from the page cache, pinned to CPUs $cpus (higher is better)"
set datafile separator "\t"
set grid ytics
set key below horizontal maxcols 3
set lmargin 10
set rmargin 3
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set boxwidth 0.9
set ylabel "share of read_copy's speed"
set title "Import (no text written), against the mandated work: read into the slice buffer, one copy per slice"
$(plot_panel import "$work/import.dat" "${import_series[@]}")
set title "Text output through a pipe, against a cat that widens its pipe as cvhost does"
set ylabel "share of widened_cat | cat's speed"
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
load=$(cut -d ' ' -f 1-3 /proc/loadavg)

{
  echo "# Import throughput against the limit, side by side"
  echo
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/compare.sh --size $size\`."
  echo
  echo "- CPU: $cpu, $cores cores available, every command pinned to CPUs $cpus, ${mhz} MHz, cache $cache, ${simd:-no SSE2/AVX2}; memory $memory; load average at the end $load"
  echo "- Kernel: $kernel"
  echo "- Compiler: $compiler; build type ${build_type:-unset}"
  if [[ -n $before ]]; then
    echo "- Before: the cvhost and module of $before, run in the same rounds; the text output of every input and the module import's stories and stored bytes are the same in both builds"
  fi
  echo "- Inputs: $size each (K, M, G: powers of 1024), from the page cache; seconds are the fastest of $repeat interleaved rounds" \
    "(dos2unix: one run), wall clock of the whole process; peak RSS from /usr/bin/time -v."
  echo "- The limit is \`bench/read_copy\`: read() into a 512 KiB buffer and one memcpy per slice into a" \
    "reused buffer, the two copies an import must make. The pipe's limit is \`bench/widened_cat FILE | cat\`, whose" \
    "output pipe is widened to 1 MiB as cvhost widens its own. The module import is \`bench/import_file\`:" \
    "one process per run loads plaintext.cvrd, imports the file through the stand-in framework's file stream" \
    "and deletes every element as it arrives; \"every clean-up option\" is both return options and" \
    "spaces-to-tab with a count of 4. The normaliser figure is \`normalize_bench --slices_from\` on the licence" \
    "texts of /usr/share/common-licenses with CR LF line ends, the normaliser's own time only."
  echo
  cat "$table"
  echo
  echo "Goals:"
  echo
  echo '```'
  cat "$goals"
  echo '```'
  echo
  echo "![Speed as a share of the limit, import and text output](throughput.png)"
} > "$results/latest.md"

cat "$table"
echo
cat "$goals"
say "wrote $results/latest.md and $results/throughput.png"
