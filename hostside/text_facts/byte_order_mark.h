// The byte-order mark at the start of an input, read as the reader reads it: FF FE and FE FF
// from the first two bytes, EF BB BF from the first three. The host side's one reader of the
// mark: cvhost's encoding prediction (import_counts.h), --charset auto, the UTF-8 hint, the
// summary's "byte-order mark" line and the recognition explainer use it.
#ifndef CORVANE_HOSTSIDE_TEXT_FACTS_BYTE_ORDER_MARK_H_
#define CORVANE_HOSTSIDE_TEXT_FACTS_BYTE_ORDER_MARK_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cvhostside {

enum class MarkKind { kNone, kUtf8, kUtf16Le, kUtf16Be };

struct ByteOrderMark {
  MarkKind kind = MarkKind::kNone;
  unsigned length = 0;  // the bytes the reader skips

  // "FF FE (UTF-16 little-endian)", ..., "none".
  const char* Description() const {
    switch (kind) {
      case MarkKind::kUtf16Le:
        return "FF FE (UTF-16 little-endian)";
      case MarkKind::kUtf16Be:
        return "FE FF (UTF-16 big-endian)";
      case MarkKind::kUtf8:
        return "EF BB BF (UTF-8)";
      case MarkKind::kNone:
        break;
    }
    return "none";
  }
};

// The mark at the start of `head`, the first `size` bytes of the input (at least 3 where the
// input has them).
constexpr ByteOrderMark ReadByteOrderMark(const std::uint8_t* head, std::size_t size) {
  if (size >= 2 && head[0] == 0xFF && head[1] == 0xFE) return {MarkKind::kUtf16Le, 2};
  if (size >= 2 && head[0] == 0xFE && head[1] == 0xFF) return {MarkKind::kUtf16Be, 2};
  if (size >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    return {MarkKind::kUtf8, 3};
  }
  return {};
}

inline ByteOrderMark ReadByteOrderMark(std::string_view head) {
  return ReadByteOrderMark(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
}

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_TEXT_FACTS_BYTE_ORDER_MARK_H_
