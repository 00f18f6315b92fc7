// A small loadable object for the string-table lookup tests. It carries, as a reader module
// does, an ELF note with a string table, placed after two notes the lookup must pass over
// (the right owner with another type, another owner with the right type). Built with
// CV_BROKEN_TABLE, its table's last entry claims more text than the note holds.
#include <cstddef>
#include <cstdint>

#include "host/resources.h"

namespace {

struct Entry {
  std::uint32_t id;
  std::uint32_t language;
  const char* text;
};

constexpr Entry kEntries[] = {
    {100, 1033, "Yes"},       // padded to 4 bytes
    {101, 1033, "Platform"},  // a multiple of 4: no padding
    {102, 1033, ""},          // empty text
    {100, 1031, "Ja"},        // the same id in another language
    {103, 1033,
     "Gr\xC3\xB6\xC3\x9F"
     "e"},  // bytes beyond ASCII pass unchanged
};

constexpr std::size_t Length(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0')
    ++n;
  return n;
}

constexpr std::size_t Pad(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

constexpr std::size_t TableSize() {
  std::size_t size = 0;
  for (const Entry& entry : kEntries)
    size += sizeof(CVStringResourceHeader) + Pad(Length(entry.text));
  return size;
}

template <std::size_t N>
struct NoteBytes {
  unsigned char bytes[N];
};

constexpr void Put(unsigned char* at, std::uint32_t word) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<unsigned char>(word >> (8 * i));  // the test machines are little-endian
}

constexpr std::size_t kHeader = 12;
constexpr std::size_t kOwner = 8;  // "Corvane" or "Another" with the terminator
constexpr std::size_t kTableNote = kHeader + kOwner + TableSize();
constexpr std::size_t kForeignNote = kHeader + kOwner + 12;

constexpr NoteBytes<kTableNote> MakeTable() {
  NoteBytes<kTableNote> note{};
  unsigned char* at = note.bytes;
  Put(at, kOwner);
  Put(at + 4, TableSize());
  Put(at + 8, kCVResourceStringTable);
  for (std::size_t i = 0; i < kOwner; ++i)
    at[kHeader + i] = static_cast<unsigned char>(kCVResourceNoteOwner[i]);
  at += kHeader + kOwner;
  [[maybe_unused]] std::size_t left = TableSize();
  for (const Entry& entry : kEntries) {
    const std::size_t length = Length(entry.text);
    left -= sizeof(CVStringResourceHeader);
    Put(at, entry.id);
    Put(at + 4, entry.language);
#ifdef CV_BROKEN_TABLE
    const bool last = &entry == &kEntries[sizeof kEntries / sizeof kEntries[0] - 1];
    Put(at + 8, last ? left + 1 : length);
#else
    Put(at + 8, length);
#endif
    at += sizeof(CVStringResourceHeader);
    for (std::size_t i = 0; i < length; ++i)
      at[i] = static_cast<unsigned char>(entry.text[i]);
    at += Pad(length);
    left -= Pad(length);
  }
  return note;
}

constexpr NoteBytes<kForeignNote> MakeForeign(const char* owner, std::uint32_t type) {
  NoteBytes<kForeignNote> note{};
  Put(note.bytes, kOwner);
  Put(note.bytes + 4, 12);
  Put(note.bytes + 8, type);
  for (std::size_t i = 0; i < kOwner; ++i)
    note.bytes[kHeader + i] = static_cast<unsigned char>(owner[i]);
  // A description that reads as one empty entry with id 999 if it is taken for a table.
  Put(note.bytes + kHeader + kOwner, 999);
  Put(note.bytes + kHeader + kOwner + 4, 1033);
  return note;
}

__attribute__((section(".note.corvane.strings"), used, aligned(4))) constexpr auto kOtherType =
    MakeForeign("Corvane", 0x43565858);
__attribute__((section(".note.corvane.strings"), used, aligned(4))) constexpr auto kOtherOwner =
    MakeForeign("Another", kCVResourceStringTable);
__attribute__((section(".note.corvane.strings"), used, aligned(4))) constexpr auto kTable =
    MakeTable();

}  // namespace

// An address inside this object for the lookup by address.
extern "C" __attribute__((visibility("default"))) int CvTestStringNoteAnchor() {
  return 1;
}
