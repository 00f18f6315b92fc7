// Benchmarks of cvhost's text decoders: 4 MiB of pure ASCII, of mixed-script UTF-8 (ASCII words
// with "Straße", "naïve" and "日本語"), of the same text in UTF-16 little-endian, of Western
// European words in Windows-1252 ("café", "Straße", “quotes”) and of Russian in KOI8-R, decoded
// into a sink that writes to /dev/null, with LF line ends, on each set of loops the processor
// has. Then CJK prose with ASCII words among it in Shift-JIS, GB18030, Big 5 and KSC5601,
// decoded by cvhost's multi-byte tables on each set of loops and, side by side, by the C
// library's iconv into memory.
//
//   decode_bench [benchmark options]
//   decode_bench --write-prose SET SIZE FILE   the prose of SET (ShiftJis, GB18030, Big5,
//                                              KSC5601) in SIZE bytes
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/output_sink.h"

namespace {

using cvhost::DecoderLoops;

constexpr std::size_t kBytes = 4 << 20;

// Lines of words with CRs, as a module stores them.
std::string Text(bool mixed) {
  const std::vector<std::string> ascii = {"the", "plain", "text", "reader", "story", "slice"};
  const std::vector<std::string> other = {
      "Stra\xc3\x9f"
      "e",
      "na\xc3\xaf"
      "ve",
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"};
  std::string text;
  for (unsigned k = 0; text.size() < kBytes; ++k) {
    text += mixed && k % 3 == 0 ? other[k / 3 % other.size()] : ascii[k % ascii.size()];
    text += k % 12 == 11 ? '\r' : ' ';
  }
  return text;
}

// Lines of single-byte words with CRs: ASCII words and, every third word, one of `other`.
std::string CodePageText(const std::vector<std::string>& other) {
  const std::vector<std::string> ascii = {"the", "plain", "text", "reader", "story", "slice"};
  std::string text;
  for (unsigned k = 0; text.size() < kBytes; ++k) {
    text += k % 3 == 0 ? other[k / 3 % other.size()] : ascii[k % ascii.size()];
    text += k % 12 == 11 ? '\r' : ' ';
  }
  return text;
}

std::string Utf16(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    std::uint32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < length; ++k)
      cp = cp << 6 | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
    i += length;
  }
  return out;
}

void Decode(benchmark::State& state, DecoderLoops loops, int encoding, int codePage,
            const std::string& input) {
  cvhost::UseDecoderLoops(loops);
  const int fd = open("/dev/null", O_WRONLY);
  {
    cvhost::OutputSink sink(fd, "/dev/null");
    cvhost::Utf8Output out(sink, cvhost::LineEnds::kLf);
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    for (auto _ : state) {
      auto decoder = cvhost::MakeTextDecoder(encoding, codePage);
      decoder->Decode(data, input.size(), out);
      decoder->Finish(out);
    }
    sink.Finish();
  }
  close(fd);
  cvhost::UseDecoderLoops(cvhost::BestDecoderLoops());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The multi-byte sets: their name here, iconv's name, the catalogue's code page, and the words
// of their prose.
struct ProseSet {
  const char* name;
  const char* iconv;
  int codePage;
  std::vector<std::string> words;
  const char* comma;
  const char* stop;
};

const std::vector<ProseSet>& ProseSets() {
  static const std::vector<ProseSet> sets = {
      {"ShiftJis",
       "CP932",
       31,
       {"日本語", "文字", "変換", "読み込み", "作業", "データ", "形式", "ファイル", "出力",
        "入力",   "処理", "速度", "確認",     "東京", "今日",   "会社", "文書",     "表示",
        "設定",   "機能", "の",   "は",       "を",   "に",     "が",   "と",       "で",
        "も",     "した", "する", "います",   "です", "ます",   "こと"},
       "、",
       "。"},
      {"GB18030",
       "GB18030",
       36,
       {"中文", "文字", "转换", "读取", "数据", "格式", "文件", "输出", "输入", "处理", "速度",
        "确认", "北京", "今天", "公司", "文档", "显示", "设置", "功能", "的",   "是",   "在",
        "了",   "和",   "我们", "这个", "可以", "没有", "因为", "所以", "已经"},
       "，",
       "。"},
      {"Big5",
       "CP950",
       34,
       {"中文", "文字", "轉換", "讀取", "資料", "格式", "檔案", "輸出", "輸入", "處理", "速度",
        "確認", "臺北", "今天", "公司", "文件", "顯示", "設定", "功能", "的",   "是",   "在",
        "了",   "和",   "我們", "這個", "可以", "沒有", "因為", "所以", "已經"},
       "，",
       "。"},
      {"KSC5601",
       "CP949",
       40,
       {"한국어", "문자",   "변환",   "읽기",     "데이터", "형식", "파일",   "출력",  "입력",
        "처리",   "속도",   "확인",   "서울",     "오늘",   "회사", "문서",   "표시",  "설정",
        "기능",   "그리고", "하지만", "있습니다", "합니다", "것은", "우리는", "이것을"},
       ",",
       "."},
  };
  return sets;
}

// UTF-8 prose of `set` of about `size` bytes once encoded: sentences of its words with an
// ASCII word (a name, a number, an abbreviation) for about every sixth, Korean with spaces
// between words, and a CR after every few sentences, as a module stores line ends.
std::string ProseUtf8(const ProseSet& set, std::size_t size) {
  static const char* const kAscii[] = {"PDF",    "Unix", "version", "2024",  "OK",  "HTML",
                                       "cvhost", "ID",   "3.5",     "UTF-8", "x86", "README"};
  const bool spaced = std::strcmp(set.name, "KSC5601") == 0;
  std::mt19937 random(20261222);
  std::string text;
  // Two bytes a character encoded against three in UTF-8: stop at two thirds of the size again.
  const std::size_t target = size * 3 / 2;
  while (text.size() < target) {
    const unsigned words = 6 + random() % 12;
    for (unsigned k = 0; k < words; ++k) {
      if (random() % 6 == 0) {
        if (!spaced && !text.empty() && text.back() != '\r') text += ' ';
        text += kAscii[random() % std::size(kAscii)];
        text += ' ';
      } else {
        text += set.words[random() % set.words.size()];
        if (spaced) text += ' ';
      }
      if (k + 1 < words && random() % 7 == 0) {
        // Before the space that follows a word.
        if (text.back() == ' ') text.pop_back();
        text += set.comma;
        if (spaced || text.back() == ' ') text += ' ';
      }
    }
    if (text.back() == ' ') text.pop_back();
    text += set.stop;
    text += random() % 3 == 0 ? '\r' : ' ';
  }
  return text;
}

std::string Encode(const ProseSet& set, const std::string& utf8);

// The prose of `set` in its encoding, cut after the last CR within `size` bytes.
std::string Prose(const ProseSet& set, std::size_t size) {
  std::string bytes = Encode(set, ProseUtf8(set, size));
  const std::size_t cr = bytes.rfind('\r', size);
  if (cr != std::string::npos) bytes.resize(cr + 1);
  return bytes;
}

// `utf8` in the set's encoding, through iconv; empty when iconv cannot.
std::string Encode(const ProseSet& set, const std::string& utf8) {
  iconv_t descriptor = iconv_open(set.iconv, "UTF-8");
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outPointer = out.data();
  std::size_t outLeft = out.size();
  const std::size_t status = iconv(descriptor, &in, &inLeft, &outPointer, &outLeft);
  iconv_close(descriptor);
  if (status == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}

const std::string& ProseInput(std::size_t set) {
  static std::vector<std::string> inputs(ProseSets().size());
  if (inputs[set].empty()) inputs[set] = Prose(ProseSets()[set], kBytes);
  return inputs[set];
}

void DecodeProse(benchmark::State& state, DecoderLoops loops, std::size_t set) {
  const std::string& input = ProseInput(set);
  cvhost::UseDecoderLoops(loops);
  const int fd = open("/dev/null", O_WRONLY);
  unsigned long long replaced = 0;
  {
    cvhost::OutputSink sink(fd, "/dev/null");
    cvhost::Utf8Output out(sink, cvhost::LineEnds::kLf);
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    for (auto _ : state) {
      auto decoder = cvhost::MakeTextDecoder(2, ProseSets()[set].codePage);
      decoder->Decode(data, input.size(), out);
      decoder->Finish(out);
      replaced += decoder->Replacements().value_or(0);
    }
    sink.Finish();
  }
  close(fd);
  cvhost::UseDecoderLoops(cvhost::BestDecoderLoops());
  if (replaced != 0) state.SkipWithError("the prose decoded with replacements");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The same prose through iconv into UTF-8 in memory, which writes nothing out.
void IconvProse(benchmark::State& state, std::size_t set) {
  const std::string& input = ProseInput(set);
  iconv_t descriptor = iconv_open("UTF-8", ProseSets()[set].iconv);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv has no such conversion");
    return;
  }
  std::vector<char> output(2 * input.size());
  for (auto _ : state) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    if (iconv(descriptor, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      state.SkipWithError("iconv failed");
      break;
    }
    benchmark::DoNotOptimize(output.data());
  }
  iconv_close(descriptor);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// --write-prose SET SIZE FILE.
int WriteProse(const char* name, const char* sizeText, const char* path) {
  for (const ProseSet& set : ProseSets()) {
    if (std::strcmp(set.name, name) != 0) continue;
    const std::size_t size = std::strtoull(sizeText, nullptr, 10);
    const std::string bytes = Prose(set, size);
    std::FILE* file = std::fopen(path, "wb");
    if (bytes.empty() || file == nullptr) return 2;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written ? 0 : 2;
  }
  std::fprintf(stderr, "decode_bench: no prose of %s (ShiftJis, GB18030, Big5, KSC5601)\n", name);
  return 1;
}

const std::string& Input(int kind) {
  static const std::string ascii = Text(false);
  static const std::string mixed = Text(true);
  static const std::string mixed16 = Utf16(Text(true));
  static const std::string western = CodePageText({"caf\xe9",
                                                   "Stra\xdf"
                                                   "e",
                                                   "\x93quoted\x94", "na\xefve", "r\xe9sum\xe9"});
  // "текст", "чтение", "строка" in KOI8-R.
  static const std::string russian = CodePageText(
      {"\xd4\xc5\xcb\xd3\xd4", "\xde\xd4\xc5\xce\xc9\xc5", "\xd3\xd4\xd2\xcf\xcb\xc1"});
  const std::string* inputs[] = {&ascii, &mixed, &mixed16, &western, &russian};
  return *inputs[kind];
}

// Each input on each set of loops that the processor has, named after the list.
void RegisterAll() {
  // Code page 27 is the catalogue's ANSI (Windows-1252), 21 KOI8-R.
  const struct {
    const char* name;
    int encoding;
    int codePage;
  } kinds[] = {{"Ascii", 0, 0},
               {"MixedUtf8", 0, 0},
               {"MixedUtf16", 1, 0},
               {"WesternCp1252", 2, 27},
               {"RussianKoi8", 2, 21}};
  for (int kind = 0; kind < 5; ++kind) {
    for (const auto& loops : cvhost::kDecoderLoops) {
      if (!loops.Runs()) continue;
      const std::string name = std::string(kinds[kind].name) + "/" + loops.name;
      const DecoderLoops path = loops.path;
      const int encoding = kinds[kind].encoding;
      const int codePage = kinds[kind].codePage;
      benchmark::RegisterBenchmark(name.c_str(),
                                   [kind, path, encoding, codePage](benchmark::State& state) {
                                     Decode(state, path, encoding, codePage, Input(kind));
                                   });
    }
  }
  for (std::size_t set = 0; set < ProseSets().size(); ++set) {
    const std::string prose = std::string("Prose") + ProseSets()[set].name + "/";
    for (const auto& loops : cvhost::kDecoderLoops) {
      if (!loops.Runs()) continue;
      const DecoderLoops path = loops.path;
      benchmark::RegisterBenchmark(
          (prose + loops.name).c_str(),
          [set, path](benchmark::State& state) { DecodeProse(state, path, set); });
    }
    benchmark::RegisterBenchmark((prose + "iconv").c_str(),
                                 [set](benchmark::State& state) { IconvProse(state, set); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--write-prose") == 0) {
    return WriteProse(argv[2], argv[3], argv[4]);
  }
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
