// The module exports its entry point and ICVStringPtr's inline members, and nothing else. The
// exports are read from the built file: with nm on Linux, from the DLL's export table on
// Windows, where the module's string-table resource is checked as well.
#include <cstdio>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "tests/options/string_table_texts.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <cxxabi.h>
#include <windows.h>

#include <cstdlib>
#include <vector>
#endif

namespace {

#ifdef _WIN32

// The module mapped as an image resource: its sections at their addresses, without running its
// entry point or loading what it imports. (DONT_RESOLVE_DLL_REFERENCES would make a
// half-initialised ordinary module of it, which the loader still detaches at process exit.)
class MappedImage {
 public:
  explicit MappedImage(const char* path)
      : module_(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~MappedImage() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE Module() const { return module_; }

  template <typename T>
  const T* At(DWORD rva) const {
    // The handle of a module mapped as a resource carries flags in its low bits.
    const auto base = reinterpret_cast<ULONG_PTR>(module_) & ~static_cast<ULONG_PTR>(3);
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(base) + rva);
  }
  const IMAGE_DATA_DIRECTORY& Directory(int entry) const {
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    return At<IMAGE_NT_HEADERS32>(static_cast<DWORD>(dos->e_lfanew))
        ->OptionalHeader.DataDirectory[entry];
  }

 private:
  HMODULE module_;
};

std::string Demangled(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && text != nullptr ? text : name;
  std::free(text);
  return result;
}

// The names in the export table as they are stored, and demangled.
std::set<std::string> ExportedSymbols(const std::string& path, std::set<std::string>* raw) {
  std::set<std::string> symbols;
  MappedImage image(path.c_str());
  if (image.Module() == nullptr) return symbols;
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (directory.Size == 0) return symbols;
  const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
  const auto* names = image.At<DWORD>(exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const char* name = image.At<char>(names[i]);
    raw->insert(name);
    symbols.insert(Demangled(name));
  }
  return symbols;
}

#else

std::set<std::string> ExportedSymbols(const std::string& path, std::set<std::string>* raw) {
  std::set<std::string> symbols;
  const std::string command = "nm -D --defined-only --demangle '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    // "<address> <type> <name>"
    const std::size_t first = text.find(' ');
    const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second != std::string::npos) symbols.insert(text.substr(second + 1));
  }
  pclose(pipe);
  *raw = symbols;  // nm shows C names as they are stored
  return symbols;
}

#endif

TEST(ModuleExports, OnlyEntryPointAndStringPointerMembers) {
  std::set<std::string> raw;
  const std::set<std::string> symbols = ExportedSymbols(CV_MODULE_PATH, &raw);
  ASSERT_FALSE(symbols.empty()) << "no exported symbols found in " << CV_MODULE_PATH;
  // Under its plain name: no decoration such as _GetReader or GetReader@0.
  EXPECT_TRUE(raw.count("GetReader"));
  const std::set<std::string> stringPointerMembers = {
      "ICVStringPtr::ICVStringPtr()",
      "ICVStringPtr::ICVStringPtr(ICVString*)",
      "ICVStringPtr::ICVStringPtr(ICVStringPtr const&)",
      "ICVStringPtr::~ICVStringPtr()",
      "ICVStringPtr::GetPtr() const",
      "ICVStringPtr::operator ICVString*() const",
      "ICVStringPtr::operator->() const",
      "ICVStringPtr::operator*() const",
      "ICVStringPtr::CopyString(ICVString const&)",
      "ICVStringPtr::operator==(ICVString const*) const",
  };
  for (const std::string& member : stringPointerMembers) {
    EXPECT_TRUE(symbols.count(member)) << "not exported: " << member;
  }
  for (const std::string& symbol : symbols) {
    EXPECT_TRUE(symbol == "GetReader" || stringPointerMembers.count(symbol))
        << "exported but should not be: " << symbol;
  }
}

#ifdef _WIN32

TEST(ModuleImage, ImportsTheFrameworkDll) {
  MappedImage image(CV_MODULE_PATH);
  ASSERT_NE(image.Module(), nullptr) << "cannot map " << CV_MODULE_PATH;
  const IMAGE_DATA_DIRECTORY& directory = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(directory.Size, 0u);
  std::set<std::string> imported;
  for (const auto* entry = image.At<IMAGE_IMPORT_DESCRIPTOR>(directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    imported.insert(image.At<char>(entry->Name));
  }
  EXPECT_TRUE(imported.count("Corvane.dll")) << "the module does not import Corvane.dll";
}

// The counted UTF-16 string `id` of a string-table block, as UTF-8; null when the block has
// no text for it.
const char* BlockString(const WCHAR* block, DWORD units, unsigned id, std::string& text) {
  DWORD at = 0;
  for (unsigned i = 0; i < id % 16; ++i) {
    if (at >= units) return nullptr;
    at += 1 + block[at];
  }
  if (at >= units || block[at] == 0 || block[at] > units - at - 1) return nullptr;
  text.clear();
  for (WCHAR unit = 0, k = 1; k <= block[at]; ++k) {
    unit = block[at + k];
    if (unit >= 0x80) return nullptr;  // the texts are ASCII
    text += static_cast<char>(unit);
  }
  return text.c_str();
}

// What the module's string-table resource holds: block numbers, the language of each block,
// and the number of non-empty texts in all.
struct ResourceBlocks {
  std::set<unsigned> blocks;
  std::vector<WORD> languages;
  int texts = 0;
};

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR data) {
  reinterpret_cast<ResourceBlocks*>(data)->languages.push_back(language);
  return TRUE;
}

BOOL CALLBACK CollectBlock(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR data) {
  auto* found = reinterpret_cast<ResourceBlocks*>(data);
  found->blocks.insert(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
  EnumResourceLanguagesW(module, type, name, CollectLanguage, data);
  HRSRC resource = FindResourceW(module, name, type);
  const auto* block = static_cast<const WCHAR*>(LockResource(LoadResource(module, resource)));
  const DWORD units = block != nullptr ? SizeofResource(module, resource) / 2 : 0;
  for (DWORD at = 0; at < units; at += 1 + block[at])
    if (block[at] != 0) ++found->texts;
  return TRUE;
}

TEST(ModuleImage, StringTableIsInEnglishUnitedStates) {
  MappedImage image(CV_MODULE_PATH);
  ASSERT_NE(image.Module(), nullptr) << "cannot map " << CV_MODULE_PATH;
  const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  ASSERT_EQ(kEnglishUs, 1033);

  std::set<unsigned> blocks;
  for (const cvtest::ExpectedString& entry : cvtest::kExpectedStrings) {
    SCOPED_TRACE(entry.id);
    const unsigned block = entry.id / 16 + 1;
    blocks.insert(block);
    HRSRC resource =
        FindResourceExW(image.Module(), MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(block), kEnglishUs);
    ASSERT_NE(resource, nullptr) << "no block " << block << " in language 1033";
    const auto* data =
        static_cast<const WCHAR*>(LockResource(LoadResource(image.Module(), resource)));
    ASSERT_NE(data, nullptr);
    std::string text;
    EXPECT_STREQ(BlockString(data, SizeofResource(image.Module(), resource) / 2, entry.id, text),
                 entry.text);
  }

  // Those blocks and no others, each in language 1033 alone, holding no other text.
  ResourceBlocks found;
  EnumResourceNamesW(image.Module(), MAKEINTRESOURCEW(6), CollectBlock,
                     reinterpret_cast<LONG_PTR>(&found));
  EXPECT_EQ(found.blocks, blocks);
  EXPECT_EQ(found.languages, std::vector<WORD>(blocks.size(), kEnglishUs));
  EXPECT_EQ(found.texts, 18);
}

#endif

}  // namespace
