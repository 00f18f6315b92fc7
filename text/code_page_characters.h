// Where characters begin and end in code-page text: the lead and trail byte structure of the
// double-byte code pages, followed a byte at a time. Used by the slice reader to end a story
// that has grown to its bound after its last complete character.
#ifndef CORVANE_TEXT_CODE_PAGE_CHARACTERS_H_
#define CORVANE_TEXT_CODE_PAGE_CHARACTERS_H_

#include <cstddef>
#include <cstdint>

namespace plaintext {

enum class CodePageForm {
  kSingleByte,  // every byte is a character
  kShiftJis,    // lead 0x81-0x9F or 0xE0-0xFC, then one trail byte
  kDoubleByte,  // lead 0x81-0xFE, then one trail byte (GB2312, Big 5, KSC5601)
  kGb18030,     // lead 0x81-0xFE, then a trail byte, or a digit, 0x81-0xFE and a digit
};

// Follows characters across the pieces of one story, as the text is once cleaned: controls
// that the control filter drops (those 1 to 31 except 28 whose bit in textControlMask is clear)
// take no part. Starts at a character boundary.
class CodePageCharacters {
 public:
  explicit CodePageCharacters(CodePageForm form, std::uint32_t textControlMask = 0xFFFFFFFF)
      : form_(form), textControlMask_(textControlMask) {}

  // Consumes `bytes`.
  void Advance(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      Step(bytes[i]);
  }

  // The length of the longest prefix of `bytes` that ends at a character boundary, taking the
  // bytes consumed so far into account (all of them when no boundary falls among them); consumes
  // that prefix.
  std::size_t AdvanceToLastBoundary(const std::uint8_t* bytes, std::size_t count) {
    CodePageCharacters scan = *this;
    std::size_t boundary = AtBoundary() ? 0 : count;
    for (std::size_t i = 0; i < count; ++i) {
      scan.Step(bytes[i]);
      if (scan.AtBoundary()) boundary = i + 1;
    }
    Advance(bytes, boundary);
    return boundary;
  }

  bool AtBoundary() const { return state_ == State::kBoundary; }

 private:
  bool IsLead(std::uint8_t byte) const {
    switch (form_) {
      case CodePageForm::kSingleByte:
        return false;
      case CodePageForm::kShiftJis:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
      case CodePageForm::kDoubleByte:
      case CodePageForm::kGb18030:
        break;
    }
    return byte >= 0x81 && byte <= 0xFE;
  }

  void Step(std::uint8_t byte) {
    if (byte >= 1 && byte <= 31 && byte != 28 && (textControlMask_ >> byte & 1) == 0) return;
    switch (state_) {
      case State::kBoundary:
        if (IsLead(byte)) state_ = State::kAfterLead;
        return;
      case State::kAfterLead:
        state_ = form_ == CodePageForm::kGb18030 && IsDigit(byte) ? State::kAfterDigit
                                                                  : State::kBoundary;
        return;
      case State::kAfterDigit:
        // Four bytes only with a byte of 0x81 to 0xFE and a digit to come; otherwise the lead
        // and the digit stand alone and this byte begins afresh.
        if (byte >= 0x81 && byte <= 0xFE) {
          state_ = State::kAfterThird;
          return;
        }
        state_ = State::kBoundary;
        Step(byte);
        return;
      case State::kAfterThird:
        // A digit ends the four; any other byte ends a character of two begun by the third.
        state_ = State::kBoundary;
        return;
    }
  }

  static bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

  enum class State { kBoundary, kAfterLead, kAfterDigit, kAfterThird };

  CodePageForm form_;
  std::uint32_t textControlMask_;
  State state_ = State::kBoundary;
};

}  // namespace plaintext

#endif  // CORVANE_TEXT_CODE_PAGE_CHARACTERS_H_
