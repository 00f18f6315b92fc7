// cvhost's code-page decoding on Windows: multi-byte code pages through cvhost's own tables, as
// on every system (multi-byte characters cut between two pieces at every byte decoded whole, an
// incomplete character at the end as U+FFFD, GB18030's four-byte characters whether or not the
// system has a GB18030 converter), single-byte ones through the system's converters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/output_sink.h"

namespace {

using cvhost::LineEnds;

// What a code-page decoder writes for `input` fed in pieces that end at `cuts`.
std::string Decode(int codePage, const std::string& input, const std::vector<std::size_t>& cuts,
                   LineEnds mode = LineEnds::kLf) {
  int pipe[2];
  if (_pipe(pipe, 1 << 16, _O_BINARY) != 0) return "(no pipe)";
  {
    cvhost::OutputSink sink(pipe[1], "the pipe");
    cvhost::Utf8Output out(sink, mode);
    auto decoder = cvhost::MakeTextDecoder(2, codePage);
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
      const std::size_t to = k < cuts.size() ? cuts[k] : input.size();
      decoder->Decode(reinterpret_cast<const std::uint8_t*>(input.data()) + from, to - from, out);
      from = to;
    }
    decoder->Finish(out);
    sink.Finish();
  }
  _close(pipe[1]);
  std::string output;
  char buffer[4096];
  for (int n; (n = _read(pipe[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  _close(pipe[0]);
  return output;
}

TEST(CvhostWindowsDecoders, MultiByteCharactersSurviveEveryCut) {
  const struct {
    int codePage;
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {31, "Shift-JIS", "\x93\xfa\x96\x7b\x8c\xea\r\x81\x40", "日本語\n　"},
      {33, "Shift-JIS 90ms", "a\x82\xa0\x82\xa2z", "aあいz"},
      {34, "Big 5", "\xa4\xa4\xa4\xe5.", "中文."},
      {37, "GB2312", "\xd6\xd0\xce\xc4\r", "中文\n"},
      {40, "KSC5601", "\xc7\xd1\xb1\xdb", "한글"},
      {36, "GB18030", "\xd6\xd0\x81\x30\x81\x30!", "中\u0080!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.codePage, c.input, {}), c.expected);
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_EQ(Decode(c.codePage, c.input, {cut}), c.expected);
    }
    // One byte at a time.
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.input.size(); ++cut)
      everyByte.push_back(cut);
    EXPECT_EQ(Decode(c.codePage, c.input, everyByte), c.expected);
  }
}

TEST(CvhostWindowsDecoders, IncompleteCharacterAtTheEndBecomesOneReplacement) {
  EXPECT_EQ(Decode(31, "a\x93", {}), "a\uFFFD");
  EXPECT_EQ(Decode(34, "\xa4\xa4\xa4", {2}), "中\uFFFD");
  EXPECT_EQ(Decode(36, "\x81\x30\x81", {1}), "\uFFFD");
}

TEST(CvhostWindowsDecoders, SingleByteTablesFromTheSystem) {
  EXPECT_EQ(Decode(27, "Caf\xe9\r", {}, LineEnds::kCrLf), "Café\r\n");  // 1252
  EXPECT_EQ(Decode(21, "\xe9", {}), "И");                               // KOI8-R
  EXPECT_EQ(Decode(13, "\xe9", {}), "È");                               // Macintosh Roman
  // The system's ASCII strips the high bit; the host's has no letters above 7F.
  EXPECT_EQ(Decode(28, "A\xe9", {}), "A\uFFFD");
}

}  // namespace
