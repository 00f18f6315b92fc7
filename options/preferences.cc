// The module's preference classes. The destructors only anchor the classes here; the release
// of the storage through the module is ModuleObject's operator delete, which a delete through
// the framework's virtual destructor reaches.
#include "options/preferences.h"

#include <new>

namespace plaintext {

TextBooleanPreference::~TextBooleanPreference() = default;
TextIntegerPreference::~TextIntegerPreference() = default;
TextGroupPreference::~TextGroupPreference() = default;
TextEnumPreference::~TextEnumPreference() = default;

CVPreferenceList* NewPreferenceList() {
  void* block = ModuleAllocate(sizeof(CVPreferenceList));
  if (block == nullptr) return nullptr;
  try {
    return ::new (block) CVPreferenceList;
  } catch (...) {
    ModuleRelease(block);
    throw;
  }
}

void DeletePreferenceList(CVPreferenceList* list) noexcept {
  if (list == nullptr) return;
  list->CVPreferenceList::~CVPreferenceList();
  ModuleRelease(list);
}

}  // namespace plaintext
