// The string-table lookup of the stand-in framework. It copies the entries out of the loaded
// module and never calls into the module.
//
// On Windows the table is the module's string-table resource (RT_STRING blocks of 16
// counted UTF-16 strings, in any language), read as a host reads it; texts are handed out as
// UTF-8. Elsewhere it is an ELF note (owner "Corvane", type kCVResourceStringTable, layout in
// host/resources.h) in a PT_NOTE segment of the module's loaded image, found through the
// dynamic loader.
#include "host/standin/resources.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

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

#ifdef _WIN32

// The 16 strings of block `block` in `language`: a counted UTF-16 string for each id, where
// length 0 means no entry. False when the block does not hold them exactly.
bool ParseStringBlock(const WCHAR* at, std::size_t units, unsigned block, WORD language,
                      std::vector<StringEntry>& entries) {
  std::size_t offset = 0;
  for (unsigned i = 0; i < 16; ++i) {
    if (offset >= units) return false;
    const std::size_t length = at[offset++];
    if (length > units - offset) return false;
    if (length != 0) {
      const int size = static_cast<int>(length);
      const int bytes =
          WideCharToMultiByte(CP_UTF8, 0, at + offset, size, nullptr, 0, nullptr, nullptr);
      std::string text(static_cast<std::size_t>(bytes), '\0');
      WideCharToMultiByte(CP_UTF8, 0, at + offset, size, text.data(), bytes, nullptr, nullptr);
      entries.push_back({(block - 1) * 16 + i, language, std::move(text)});
    }
    offset += length;
  }
  return true;
}

struct Search {
  bool wellFormed = true;
  std::vector<StringEntry> entries;
};

BOOL CALLBACK VisitLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language,
                            LONG_PTR data) {
  auto* search = reinterpret_cast<Search*>(data);
  // Block names are numbers: block b holds the ids 16 (b - 1) to 16 b - 1.
  if (!IS_INTRESOURCE(name) || reinterpret_cast<ULONG_PTR>(name) == 0) {
    search->wellFormed = false;
    return FALSE;
  }
  const unsigned block = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
  HRSRC resource = FindResourceExW(module, type, name, language);
  HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const void* at = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (at == nullptr ||
      !ParseStringBlock(static_cast<const WCHAR*>(at), SizeofResource(module, resource) / 2, block,
                        language, search->entries)) {
    search->wellFormed = false;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK VisitBlock(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR data) {
  EnumResourceLanguagesW(module, type, name, VisitLanguage, data);
  return reinterpret_cast<Search*>(data)->wellFormed;
}

// Makes the string table of `module` the current one. A malformed table counts as none.
bool Adopt(HMODULE module) {
  std::vector<StringEntry>& table = Table();
  table.clear();
  Search search;
  // Fails (ERROR_RESOURCE_TYPE_NOT_FOUND) when the module has no string table.
  if (!EnumResourceNamesW(module, MAKEINTRESOURCEW(6), VisitBlock,
                          reinterpret_cast<LONG_PTR>(&search)) ||
      !search.wellFormed || search.entries.empty())
    return false;
  table = std::move(search.entries);
  return true;
}

}  // namespace

bool SetResourceModule(void* dlHandle) {
  if (dlHandle == nullptr) {
    Table().clear();
    return false;
  }
  return Adopt(static_cast<HMODULE>(dlHandle));
}

bool SetResourceModuleContaining(const void* address) {
  HMODULE module = nullptr;
  if (address == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                static_cast<LPCWSTR>(address), &module)) {
    Table().clear();
    return false;
  }
  return Adopt(module);
}

#else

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

#endif

const char* LookUpString(unsigned id, unsigned language) {
  for (const StringEntry& entry : Table())
    if (entry.id == id && entry.language == language) return entry.text.c_str();
  return nullptr;
}

int StringCount() {
  return static_cast<int>(Table().size());
}

}  // namespace cvstandin
