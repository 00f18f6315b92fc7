// The module's preference classes: thin subclasses of the framework's preferences that the
// offered import options are made of (GetImportPrefs). Each takes its storage from the module's
// allocation, so a new-expression yields null when the memory service is exhausted, and its
// virtual destructor hands the storage back through the module's release when the host deletes
// it. They add no behaviour of their own.
#ifndef CORVANE_OPTIONS_PREFERENCES_H_
#define CORVANE_OPTIONS_PREFERENCES_H_

#include "base/framework.h"
#include "base/module_memory.h"

namespace plaintext {

class TextBooleanPreference : public CVBooleanPreference, public ModuleObject {
 public:
  TextBooleanPreference(short value, unsigned id) : CVBooleanPreference(value, id) {}
  ~TextBooleanPreference() override;
};

class TextIntegerPreference : public CVIntegerPreference, public ModuleObject {
 public:
  TextIntegerPreference(int value, unsigned id) : CVIntegerPreference(value, id) {}
  ~TextIntegerPreference() override;
};

// Members are given afterwards with SetConstituentPreferenceList.
class TextGroupPreference : public CVGroupPreference, public ModuleObject {
 public:
  explicit TextGroupPreference(unsigned id) : CVGroupPreference(id) {}
  ~TextGroupPreference() override;
};

// Takes over `valueIds` (`count` ids from the memory service) as the framework's enumeration
// does.
class TextEnumPreference : public CVEnumPreference, public ModuleObject {
 public:
  TextEnumPreference(const CCVString& name, unsigned id, int count, unsigned* valueIds,
                     LocaleIDEnum locale)
      : CVEnumPreference(name, id, count, valueIds, locale) {}
  ~TextEnumPreference() override;
};

}  // namespace plaintext

#endif  // CORVANE_OPTIONS_PREFERENCES_H_
