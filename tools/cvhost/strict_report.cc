#include "tools/cvhost/strict_report.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "hostside/text_facts/dropped_controls.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/decode/utf8_output.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/output_sink.h"

namespace cvhost {
namespace {

constexpr std::size_t kBlock = 1 << 16;

// The line of the byte at `offset`: 1 + the line ends before it, from the mark on.
std::optional<unsigned long long> LineOf(const InputFile& input, const StrictFinding& finding,
                                         unsigned long long offset) {
  cvhostside::LineCount lines(finding.form);
  std::vector<std::uint8_t> buffer(kBlock);
  for (unsigned long long at = finding.markLength; at < offset;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<unsigned long long>(buffer.size(), offset - at));
    const std::size_t got = input.ReadAt(at, buffer.data(), want);
    if (got == 0) return std::nullopt;
    lines.Add(buffer.data(), got);
    at += got;
  }
  return lines.LineEnds() + 1;
}

std::string Where(const InputFile& input, const StrictFinding& finding, unsigned long long offset) {
  std::string where = "byte offset " + std::to_string(offset);
  if (std::optional<unsigned long long> line = LineOf(input, finding, offset)) {
    where += " (line " + std::to_string(*line) + ")";
  }
  return where;
}

// The kept bytes of the input from `from` on, a block at a time, each with its offset.
class KeptBytes {
 public:
  KeptBytes(const InputFile& input, unsigned long long from)
      : input_(input), at_(from), raw_(kBlock) {}
  // The next block of kept bytes; empty at the end. Throws ToolError when a read fails.
  bool Next() {
    bytes_.clear();
    offsets_.clear();
    while (bytes_.empty()) {
      const std::size_t got = input_.ReadAt(at_, raw_.data(), raw_.size());
      if (got == 0) {
        if (at_ != input_.Size()) {
          throw ToolError(kExitFile, "cannot read " + input_.ShownName() + " again for --strict");
        }
        return false;
      }
      for (std::size_t i = 0; i < got; ++i) {
        if (cvhostside::IsDroppedUnit(raw_[i])) continue;
        bytes_.push_back(raw_[i]);
        offsets_.push_back(at_ + i);
      }
      at_ += got;
    }
    return true;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  const std::vector<unsigned long long>& Offsets() const { return offsets_; }
  unsigned long long End() const { return at_; }

 private:
  const InputFile& input_;
  unsigned long long at_;
  std::vector<std::uint8_t> raw_;
  std::vector<std::uint8_t> bytes_;
  std::vector<unsigned long long> offsets_;
};

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// A byte below 0x30 is never part of a character of a multi-byte code page of the catalogue
// (their trail bytes begin at 0x30, GB18030's digits, or above), and a decoder is in its first
// state after one: decoding may start again after it.
bool Separates(std::uint8_t byte) {
  return byte < 0x30;
}

}  // namespace

std::string StrictRefusal(const InputFile& input, const StrictFinding& finding) {
  std::string text = input.ShownName();
  if (finding.replacements > 0) {
    text += " holds " + std::to_string(finding.replacements) + " ill-formed piece" +
            (finding.replacements == 1 ? "" : "s") +
            " of text, which the text output writes as U+FFFD";
    if (finding.first) {
      text += std::string(finding.replacements == 1 ? ", at " : ", the first at ") +
              Where(input, finding, *finding.first);
    }
    if (finding.oddFinalByte) text += "; it also";
  }
  if (finding.oddFinalByte) {
    text += " ends in an odd byte, at " + Where(input, finding, *finding.oddFinalByte) +
            ", which is no UTF-16 unit and which the reader ignores";
  }
  return text + " (--strict)";
}

std::optional<unsigned long long> FirstMultiByteReplacement(
    const InputFile& input, unsigned markLength, int codePage,
    const plaintext::TextConversion* conversion) {
  std::unique_ptr<TextDecoder> decoder;
  auto fresh = [&]() {
    decoder = MakeTextDecoder(2, codePage, conversion);
    return decoder->Replacements().has_value();
  };
  OutputSink discard(kNullDevice);
  Utf8Output out(discard, LineEnds::kLf);
  try {
    if (!fresh()) return std::nullopt;
  } catch (const ToolError&) {
    return std::nullopt;
  }
  // Blocks until the decoder has replaced something; decoding starts again after the last
  // separating byte of the block before the one before (a decoder may hold a few bytes back).
  unsigned long long restart = markLength;
  std::deque<unsigned long long> separatedAfter(2, markLength);
  bool found = false;
  {
    KeptBytes kept(input, markLength);
    while (kept.Next()) {
      decoder->Decode(kept.Bytes().data(), kept.Bytes().size(), out);
      if (decoder->Replacements().value_or(0) > 0) {
        found = true;
        break;
      }
      unsigned long long separated = separatedAfter.back();
      for (std::size_t i = kept.Bytes().size(); i-- > 0;) {
        if (Separates(kept.Bytes()[i])) {
          separated = kept.Offsets()[i] + 1;
          break;
        }
      }
      separatedAfter.push_back(separated);
      separatedAfter.pop_front();
    }
    if (!found) {
      decoder->Finish(out);
      if (decoder->Replacements().value_or(0) == 0) return std::nullopt;
    }
    restart = separatedAfter.front();
  }
  // From there one byte at a time, to the byte that made the decoder replace something.
  fresh();
  std::deque<unsigned long long> recent;
  std::optional<unsigned long long> detected;
  {
    KeptBytes kept(input, restart);
    while (!detected && kept.Next()) {
      for (std::size_t i = 0; i < kept.Bytes().size(); ++i) {
        decoder->Decode(&kept.Bytes()[i], 1, out);
        recent.push_back(kept.Offsets()[i]);
        if (recent.size() > 16) recent.pop_front();
        if (decoder->Replacements().value_or(0) > 0) {
          detected = kept.Offsets()[i];
          break;
        }
      }
    }
  }
  if (recent.empty()) return std::nullopt;
  // The piece begins at the latest byte before which the text decodes with no replacement.
  for (auto candidate = recent.rbegin(); candidate != recent.rend(); ++candidate) {
    fresh();
    KeptBytes kept(input, restart);
    while (kept.Next()) {
      std::size_t take = 0;
      while (take < kept.Bytes().size() && kept.Offsets()[take] < *candidate)
        ++take;
      decoder->Decode(kept.Bytes().data(), take, out);
      if (take < kept.Bytes().size()) break;
    }
    decoder->Finish(out);
    if (decoder->Replacements().value_or(0) == 0) return *candidate;
  }
  return recent.front();
}

}  // namespace cvhost
