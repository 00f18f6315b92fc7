// The host-side explainer of recognition: the rule and the place it names for each kind of
// refusal, and the same verdict as the independent reference on samples built to sit on the
// rules' edges.
#include "hostside/recognition_explainer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hostside/reference/reference_recognition.h"

namespace {

using cvhostside::ExplainRecognition;
using cvhostside::Recognition;
using cvhostside::RecognitionRule;

Recognition Explain(const std::string& bytes) {
  return ExplainRecognition(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(RecognitionExplainer, NamesTheRuleAndWhereItApplies) {
  struct Case {
    const char* what;
    std::string bytes;
    RecognitionRule rule;
    std::string description;
  };
  const std::string page(65536, 'a');
  const std::vector<Case> cases = {
      {"empty", "", RecognitionRule::kEmpty, "it is empty"},
      {"UTF-16 BE mark", "\xFE\xFF", RecognitionRule::kByteOrderMark,
       "it starts with a UTF-16 big-endian byte-order mark"},
      {"UTF-8 mark", "\xEF\xBB\xBF\x01", RecognitionRule::kByteOrderMark,
       "it starts with a UTF-8 byte-order mark"},
      {"backspace", "abc\bdef", RecognitionRule::kRefusedControl,
       "control byte 0x08 (backspace) at offset 3"},
      {"first refused byte counts", "ab\x1e\x01", RecognitionRule::kRefusedControl,
       "control byte 0x1E (record separator) at offset 2"},
      {"refused byte behind the sample", page + "\x01", RecognitionRule::kPlainText, ""},
      {"share of exactly 10 %", "abcd\fefghi", RecognitionRule::kPlainText, ""},
      {"share over 10 %", "abcdefgh\fijklmnop\f", RecognitionRule::kControlShare,
       "2 of its first 18 bytes are control bytes (11.1 %, over the limit of 10 %)"},
      {"PostScript", "x%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1 1\n", RecognitionRule::kPostScript,
       "PostScript with a bounding box: '%!PS-Adobe-' at offset 1, '%%BoundingBox:' at offset "
       "16"},
      {"bounding box before the header", "%%BoundingBox: 0 0 1 1\n%!PS-Adobe-3.0\n",
       RecognitionRule::kPlainText, ""},
      {"PostScript after a NUL", std::string("text\0", 5) + "%!PS-Adobe-%%BoundingBox:\n",
       RecognitionRule::kPlainText, ""},
      {"DXF", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n", RecognitionRule::kDxf,
       "a DXF drawing: it starts with the groups 0 SECTION 2 HEADER 9"},
      {"DXF in lower case", "0\nsection\n2\nHEADER\n9\n", RecognitionRule::kPlainText, ""},
      {"DXF whose 9 is the last byte", "0\nSECTION\n2\nHEADER\n9", RecognitionRule::kPlainText, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Recognition r = Explain(c.bytes);
    EXPECT_EQ(r.rule, c.rule);
    const bool text =
        c.rule == RecognitionRule::kPlainText || c.rule == RecognitionRule::kByteOrderMark;
    EXPECT_EQ(r.text, text);
    if (!c.description.empty()) {
      EXPECT_EQ(cvhostside::DescribeRecognition(r), c.description);
    }
  }
}

// Samples from few bytes that matter to the rules (refused and counted controls, NUL, the
// separators, pieces of the PostScript and DXF keys), so that every rule decides often.
TEST(RecognitionExplainer, AgreesWithTheReferenceOnEdgeHeavySamples) {
  const std::vector<std::string> pieces = {
      "a",          " ",      "\r\n",     "\t",          std::string(1, '\0'),
      "\x01",       "\x0c",   "\x1b",     "\x1c",        "\x7f",
      "\xff",       "\xfe",   "\xef\xbb", "0",           "SECTION",
      "2",          "HEADER", "9",        "%!PS-Adobe-", "%%BoundingBox:",
      "%!PS-Adobe", "xyzzy"};
  std::mt19937 random(2112);
  int refused = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string sample;
    if (round % 2 == 0) {
      const int count = static_cast<int>(random() % 12);
      for (int k = 0; k < count; ++k)
        sample += pieces[random() % pieces.size()];
    } else {
      // The DXF groups, now and then changed, between separators and what resembles them.
      static const std::vector<std::string> tokens = {"0", "SECTION", "2", "HEADER", "9"};
      static const std::vector<std::string> gaps = {
          " ", "\r\n", "\t", "\n", "  ", "", "\f", "\v", "\x1c", std::string(1, '\0')};
      for (const std::string& token : tokens) {
        sample += gaps[random() % gaps.size()];
        sample += random() % 16 == 0 ? "section" : token;
      }
      sample += gaps[random() % gaps.size()];
    }
    // Mostly short; sometimes text that dilutes the controls.
    if (random() % 4 == 0) sample += std::string(random() % 40, 'q');
    const std::vector<std::uint8_t> bytes(sample.begin(), sample.end());
    const Recognition r = Explain(sample);
    ASSERT_EQ(r.text, cvhostside::reference::ReferenceIsPlainText(bytes))
        << ::testing::PrintToString(sample);
    refused += r.text ? 0 : 1;
  }
  // Both verdicts came up often enough for the comparison to mean something.
  EXPECT_GT(refused, 2000);
  EXPECT_LT(refused, 18000);
}

}  // namespace
