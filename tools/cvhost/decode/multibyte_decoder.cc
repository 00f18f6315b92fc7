// The decoder of the multi-byte character sets that have a table of cvhost's
// (multibyte_tables.h): the table as the loops read it (multibyte_prepared.h), the loops in use
// over pieces of the input, and the bytes of a character that one call's end cuts kept for the
// next. Offered first for every multi-byte code page, on every system, before the system's
// converters.
#include <algorithm>
#include <memory>
#include <string>

#include "tools/cvhost/decode/decode_paths.h"
#include "tools/cvhost/decode/multibyte_prepared.h"
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {
namespace {

class MultiByteDecoder : public TextDecoder {
 public:
  // Prepares the table for LF line ends now, so that a table the loops cannot read fails here.
  explicit MultiByteDecoder(const MultiByteTable& table)
      : table_(table), loops_(&PreparedMultiByte(table, LineEnds::kLf)) {}

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    if (carryCount_ > 0) {
      // The carried start of a character with the first bytes of `data`: enough for the
      // character, which is at most four bytes long, to end.
      std::uint8_t joined[sizeof carry_ + 4];
      const std::size_t added = std::min<std::size_t>(size, 4);
      std::copy(carry_, carry_ + carryCount_, joined);
      std::copy(data, data + added, joined + carryCount_);
      const std::size_t length = carryCount_ + added;
      const std::size_t used = Convert(joined, length, out);
      if (used < carryCount_) {
        // All of `data` went to a character still cut.
        std::copy(joined + used, joined + length, carry_);
        carryCount_ = length - used;
        return;
      }
      data += used - carryCount_;
      size -= used - carryCount_;
      carryCount_ = 0;
    }
    while (size > 0) {
      const std::size_t piece = std::min(size, decode::kPiece);
      const std::size_t used = Convert(data, piece, out);
      if (used < piece && piece == size) {
        carryCount_ = size - used;
        std::copy(data + used, data + size, carry_);
        return;
      }
      data += used;
      size -= used;
    }
  }
  void Finish(Utf8Output& out) override {
    if (carryCount_ > 0) {
      out.CodePoint(decode::kReplacement);
      ++replaced_;
    }
    carryCount_ = 0;
  }
  std::optional<unsigned long long> Replacements() const override { return replaced_; }

 private:
  // Decodes what `size` bytes hold up to a character that their end cuts; returns the bytes
  // taken.
  std::size_t Convert(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    if (out.lineEnds() != mode_) {
      mode_ = out.lineEnds();
      loops_ = &PreparedMultiByte(table_, mode_);
    }
    const decode::Kernels& kernels = decode::KernelsInUse(mode_);
    char* start = out.Reserve(loops_->longest * size + decode::kSlack);
    std::size_t used = 0;
    char* end = kernels.multiByte(*loops_, data, size, start, used, replaced_);
    out.Commit(static_cast<std::size_t>(end - start));
    return used;
  }

  const MultiByteTable& table_;
  LineEnds mode_ = LineEnds::kLf;
  const decode::MultiByteUtf8* loops_;  // the table prepared for mode_
  std::uint8_t carry_[3] = {};
  std::size_t carryCount_ = 0;
  unsigned long long replaced_ = 0;
};

std::string TableName(const plaintext::TextConversion& conversion) {
  const MultiByteTable* table = FindMultiByteTable(conversion.multiByteTable);
  if (table == nullptr) return std::string();
  return std::string("table ") + table->name + " (" + table->source + ")";
}

std::unique_ptr<TextDecoder> MakeStream(const plaintext::TextConversion& conversion) {
  const MultiByteTable* table = FindMultiByteTable(conversion.multiByteTable);
  if (table == nullptr) return nullptr;
  return std::make_unique<MultiByteDecoder>(*table);
}

bool NoTable(const plaintext::TextConversion&, ByteEntries&) {
  return false;
}

}  // namespace

const SystemConverter kMultiByteTableConverter = {TableName, MakeStream, NoTable};

}  // namespace cvhost
