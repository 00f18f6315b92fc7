// The decoders' scalar loops: the per-character steps alone, one character at a time. They are
// the portable path and the reference that the block kernels are tested and fuzzed against.
#include "tools/cvhost/decode/decode_paths.h"

namespace cvhost::decode {
namespace {

template <LineEnds kMode>
char* Utf8Scalar(const std::uint8_t* src, std::size_t size, char* out, std::size_t& used) {
  std::size_t i = 0;
  if (size > 0) Utf8Steps<kMode, false>(src, i, size, out, kNoBlocks);
  used = i;
  return out;
}

template <LineEnds kMode>
char* Utf16Scalar(const std::uint8_t* src, std::size_t count, char* out, std::size_t& used) {
  std::size_t i = 0;
  if (count > 0 && !Utf16Steps<kMode>(src, i, count, out, kNoBlocks)) {
    used = i;
    return out;
  }
  used = count;
  return out;
}

char* TableScalar(const ByteTable& table, const std::uint8_t* src, std::size_t size, char* out) {
  std::size_t i = 0;
  if (size > 0) TableSteps(table, src, i, size, out, kNoBlocks);
  return out;
}

template <LineEnds kMode>
char* MultiByteScalar(const MultiByteUtf8& table, const std::uint8_t* src, std::size_t size,
                      char* out, std::size_t& used, unsigned long long& replaced) {
  std::size_t i = 0;
  if (size > 0) MultiByteSteps<kMode>(table, src, i, size, out, replaced, kNoBlocks);
  used = i;
  return out;
}

template <LineEnds kMode>
constexpr Kernels kScalar = {Utf8Scalar<kMode>, Utf16Scalar<kMode>, TableScalar,
                             MultiByteScalar<kMode>};

}  // namespace

const Kernels& ScalarKernels(LineEnds mode) {
  if (mode == LineEnds::kCr) return kScalar<LineEnds::kCr>;
  if (mode == LineEnds::kCrLf) return kScalar<LineEnds::kCrLf>;
  return kScalar<LineEnds::kLf>;
}

}  // namespace cvhost::decode
