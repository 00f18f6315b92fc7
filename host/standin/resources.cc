// The string-table lookup of the stand-in framework. The table is an ELF note (owner
// "Corvane", type kCVResourceStringTable, layout in host/resources.h) in a PT_NOTE segment of
// the module's loaded image; the lookup finds the image through the dynamic loader, copies
// the entries out and never calls into the module.
#include "host/standin/resources.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/resources.h"

namespace cvstandin {
namespace {

struct StringEntry {
  std::uint32_t id;
  std::uint32_t language;
  std::string text;
};

std::vector<StringEntry>& Table() {
  static std::vector<StringEntry> table;
  return table;
}

std::uint32_t Word(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

std::size_t Padded(std::size_t size, std::size_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}

// Appends the entries of one string-table description to `entries`. False when the entries
// do not fit the description exactly.
bool ParseStringTable(const unsigned char* at, std::size_t size,
                      std::vector<StringEntry>& entries) {
  std::size_t offset = 0;
  while (offset < size) {
    if (size - offset < sizeof(CVStringResourceHeader)) return false;
    const std::uint32_t id = Word(at + offset);
    const std::uint32_t language = Word(at + offset + 4);
    const std::uint32_t length = Word(at + offset + 8);
    offset += sizeof(CVStringResourceHeader);
    if (length > size - offset) return false;
    entries.push_back(
        {id, language, std::string(reinterpret_cast<const char*>(at + offset), length)});
    const std::size_t padded = Padded(length, 4);
    if (padded > size - offset) return false;
    offset += padded;
  }
  return true;
}

bool IsStringTable(const unsigned char* name, std::uint32_t nameSize, std::uint32_t type) {
  return type == kCVResourceStringTable && nameSize == sizeof kCVResourceNoteOwner &&
         std::memcmp(name, kCVResourceNoteOwner, sizeof kCVResourceNoteOwner) == 0;
}

// Reads the notes of one PT_NOTE segment into `entries`, setting `found` when a string table
// is among them. False when a string-table note is malformed; other notes that do not fit end
// the walk of the segment.
bool ParseNotes(const unsigned char* at, std::size_t size, std::size_t alignment,
                std::vector<StringEntry>& entries, bool& found) {
  constexpr std::size_t kHeader = 3 * sizeof(std::uint32_t);
  std::size_t offset = 0;
  while (size - offset >= kHeader) {
    const std::uint32_t nameSize = Word(at + offset);
    const std::uint32_t descriptionSize = Word(at + offset + 4);
    const std::uint32_t type = Word(at + offset + 8);
    offset += kHeader;
    const std::size_t namePadded = Padded(nameSize, alignment);
    if (namePadded > size - offset) return true;
    const unsigned char* name = at + offset;
    offset += namePadded;
    const bool ours = IsStringTable(name, nameSize, type);
    if (descriptionSize > size - offset) return !ours;
    const unsigned char* description = at + offset;
    offset += descriptionSize;
    if (ours) {
      found = true;
      if (!ParseStringTable(description, descriptionSize, entries)) return false;
    }
    const std::size_t padding = Padded(descriptionSize, alignment) - descriptionSize;
    if (padding > size - offset) return true;
    offset += padding;
  }
  return true;
}

// What the program-header walk looks for and what it finds.
struct Search {
  // Either the load bias and name of a loaded object, or an address inside it.
  bool byAddress = false;
  ElfW(Addr) base = 0;
  const char* name = nullptr;
  ElfW(Addr) address = 0;

  bool matched = false;
  bool found = false;
  bool wellFormed = true;
  std::vector<StringEntry> entries;
};

bool Contains(const dl_phdr_info* info, ElfW(Addr) address) {
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const ElfW(Addr) start = info->dlpi_addr + header.p_vaddr;
    if (address >= start && address - start < header.p_memsz) return true;
  }
  return false;
}

int VisitObject(dl_phdr_info* info, std::size_t /*size*/, void* data) {
  auto* search = static_cast<Search*>(data);
  if (search->byAddress) {
    if (!Contains(info, search->address)) return 0;
  } else {
    const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (info->dlpi_addr != search->base || std::strcmp(name, search->name) != 0) return 0;
  }
  search->matched = true;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const std::size_t alignment = header.p_align == 8 ? 8 : 4;
    const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
    if (!ParseNotes(at, header.p_memsz, alignment, search->entries, search->found))
      search->wellFormed = false;
  }
  return 1;
}

// Makes the result of `search` the current table. A malformed table counts as none.
bool Adopt(Search& search) {
  dl_iterate_phdr(VisitObject, &search);
  std::vector<StringEntry>& table = Table();
  table.clear();
  if (!search.matched || !search.found || !search.wellFormed) return false;
  table = std::move(search.entries);
  return true;
}

}  // namespace

bool SetResourceModule(void* dlHandle) {
  if (dlHandle == nullptr) {
    Table().clear();
    return false;
  }
  link_map* map = nullptr;
  if (dlinfo(dlHandle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    Table().clear();
    return false;
  }
  Search search;
  search.base = map->l_addr;
  search.name = map->l_name != nullptr ? map->l_name : "";
  return Adopt(search);
}

bool SetResourceModuleContaining(const void* address) {
  Search search;
  search.byAddress = true;
  search.address = reinterpret_cast<ElfW(Addr)>(address);
  if (address == nullptr) {
    Table().clear();
    return false;
  }
  return Adopt(search);
}

const char* LookUpString(unsigned id, unsigned language) {
  for (const StringEntry& entry : Table())
    if (entry.id == id && entry.language == language) return entry.text.c_str();
  return nullptr;
}

int StringCount() {
  return static_cast<int>(Table().size());
}

}  // namespace cvstandin
