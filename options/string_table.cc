// The module's string table as the framework finds it in the loaded module: one ELF note
// (owner "Corvane", type kCVResourceStringTable) whose description holds the entries of
// string_table.def, laid out at compile time in the format of host/resources.h.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/framework.h"

namespace plaintext {
namespace {

struct StringEntry {
  std::uint32_t id;
  const char* text;
};

constexpr StringEntry kStringEntries[] = {
#define PLAINTEXT_STRING(id, text) {id, text},
#include "options/string_table.def"
#undef PLAINTEXT_STRING
};

constexpr std::uint32_t kLanguageEnglishUs = 1033;

constexpr std::size_t TextLength(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0')
    ++length;
  return length;
}

constexpr std::size_t PaddedTo4(std::size_t size) {
  return (size + 3) & ~std::size_t{3};
}

constexpr std::size_t DescriptionSize() {
  std::size_t size = 0;
  for (const StringEntry& entry : kStringEntries)
    size += sizeof(CVStringResourceHeader) + PaddedTo4(TextLength(entry.text));
  return size;
}

// The ELF note header: namesz, descsz, type.
constexpr std::size_t kNoteHeaderSize = 3 * sizeof(std::uint32_t);
constexpr std::size_t kOwnerSize = sizeof kCVResourceNoteOwner;  // with its terminator
constexpr std::size_t kDescriptionSize = DescriptionSize();
constexpr std::size_t kNoteSize = kNoteHeaderSize + PaddedTo4(kOwnerSize) + kDescriptionSize;

static_assert(sizeof(CVStringResourceHeader) == 3 * sizeof(std::uint32_t));
static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

struct StringTableNote {
  unsigned char bytes[kNoteSize];
};

// Writes `word` in the byte order of the machine, as ELF notes are read.
constexpr void PutWord(unsigned char* at, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (3 - i);
    at[i] = static_cast<unsigned char>(word >> shift);
  }
}

constexpr StringTableNote MakeNote() {
  StringTableNote note{};
  unsigned char* at = note.bytes;
  PutWord(at, static_cast<std::uint32_t>(kOwnerSize));
  PutWord(at + 4, static_cast<std::uint32_t>(kDescriptionSize));
  PutWord(at + 8, kCVResourceStringTable);
  at += kNoteHeaderSize;
  for (std::size_t i = 0; i < kOwnerSize; ++i)
    at[i] = static_cast<unsigned char>(kCVResourceNoteOwner[i]);
  at += PaddedTo4(kOwnerSize);
  for (const StringEntry& entry : kStringEntries) {
    const std::size_t length = TextLength(entry.text);
    PutWord(at, entry.id);
    PutWord(at + 4, kLanguageEnglishUs);
    PutWord(at + 8, static_cast<std::uint32_t>(length));
    at += sizeof(CVStringResourceHeader);
    for (std::size_t i = 0; i < length; ++i)
      at[i] = static_cast<unsigned char>(entry.text[i]);
    at += PaddedTo4(length);  // the padding is already zero
  }
  return note;
}

// Clang's AddressSanitizer would put a red zone behind the note inside its section, where the
// framework expects the next note; the note is left uninstrumented.
#if defined(__clang__)
#define CV_NOTE_NOT_INSTRUMENTED __attribute__((no_sanitize("address")))
#else
#define CV_NOTE_NOT_INSTRUMENTED
#endif

// Built entirely at compile time; `used` keeps the otherwise unreferenced note in the module.
__attribute__((section(".note.corvane.strings"), used, aligned(4)))
CV_NOTE_NOT_INSTRUMENTED constexpr StringTableNote kStringTableNote = MakeNote();

}  // namespace
}  // namespace plaintext
