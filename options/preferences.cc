// The module's preference classes. The destructors only anchor the classes here; the release
// of the storage through the module is ModuleObject's operator delete, which a delete through
// the framework's virtual destructor reaches.
#include "options/preferences.h"

namespace plaintext {

TextBooleanPreference::~TextBooleanPreference() = default;
TextIntegerPreference::~TextIntegerPreference() = default;
TextGroupPreference::~TextGroupPreference() = default;
TextEnumPreference::~TextEnumPreference() = default;

}  // namespace plaintext
