// The UTF-8 check of a whole vector (utf8_rule.h's pair tables) for the vector paths of the text
// scan (text_scan_avx2.cc) and of cvhost's decoders (tools/cvhost/decode/decode_kernel.h). The
// including file defines CV_VECTOR_TARGET, the target attribute of its instruction set, and an
// Ops type with:
//   V                       the vector type, Ops::kWidth bytes; Load(p) unaligned
//   Splat(byte), And, Or, Xor
//   Table(p)                the 16 bytes at p in every 16-byte lane
//   Lookup(table, v)        byte i: byte v[i] (0 to 15) of table's lane
//   HighNibbles(v)          each byte shifted right by four
//   Prev<k>(v, before)      byte i takes byte i - k, the low k bytes the last of before
//   SubSat(a, b)            a - b per byte, saturating at 0
#ifndef CORVANE_HOSTSIDE_TEXT_FACTS_UTF8_BLOCK_CHECK_H_
#define CORVANE_HOSTSIDE_TEXT_FACTS_UTF8_BLOCK_CHECK_H_

#ifndef CV_VECTOR_TARGET
#error "CV_VECTOR_TARGET must name the target attribute of the including file"
#endif

#include "hostside/text_facts/utf8_rule.h"

namespace cvhostside {
namespace {

// Non-zero bytes where `input`, after the vector `before`, is ill-formed UTF-8 but for a sequence
// that its end cuts (the next vector's check covers that).
template <typename Ops>
CV_VECTOR_TARGET [[gnu::always_inline]] inline typename Ops::V Utf8BlockErrors(
    typename Ops::V input, typename Ops::V before) {
  using V = typename Ops::V;
  const V prev1 = Ops::template Prev<1>(input, before);
  const V low = Ops::And(prev1, Ops::Splat(0x0F));
  const V special =
      Ops::And(Ops::And(Ops::Lookup(Ops::Table(utf8_pairs::kFirstHigh), Ops::HighNibbles(prev1)),
                        Ops::Lookup(Ops::Table(utf8_pairs::kFirstLow), low)),
               Ops::Lookup(Ops::Table(utf8_pairs::kSecondHigh), Ops::HighNibbles(input)));
  // A third or fourth byte must be a continuation, and only there may two continuations follow
  // each other: the lookups flag every such pair, and the lead two or three back clears it.
  const V must =
      Ops::Or(Ops::SubSat(Ops::template Prev<2>(input, before), Ops::Splat(0xE0 - 0x80)),
              Ops::SubSat(Ops::template Prev<3>(input, before), Ops::Splat(0xF0 - 0x80)));
  return Ops::Xor(Ops::And(must, Ops::Splat(0x80)), special);
}

// Non-zero bytes where the end of `block` cuts a sequence: the bytes that begin one the end
// leaves open.
template <typename Ops>
CV_VECTOR_TARGET [[gnu::always_inline]] inline typename Ops::V Utf8OpenAtEnd(
    typename Ops::V block) {
  return Ops::SubSat(block, Ops::Load(kUtf8LargestWhole.data() + 64 - Ops::kWidth));
}

}  // namespace
}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_TEXT_FACTS_UTF8_BLOCK_CHECK_H_
