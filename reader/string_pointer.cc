// The inline members of the framework's owning string pointer ICVStringPtr, which every module
// carries and exports (exports.map, exports.def, exports_msvc.def): the framework declares them
// inline and does not export them itself. The function below uses each member once, and this
// file, the framework's inline functions included, is compiled without optimisation, so that
// every use stays a call to the member's own definition, which the compiler then emits into
// this object for the linker to export. Nothing calls the function; the members it uses, in the
// complete-object and the base-subobject forms, are all that matters.
#if defined(__clang__)
#pragma clang optimize off
#elif defined(__GNUC__)
#pragma GCC optimize("O0")
#elif defined(_MSC_VER)
#pragma optimize("", off)
#endif

#include <new>

#include "base/framework.h"

namespace plaintext {

void UseStringPointerMembers(void* storage, ICVString* string);

void UseStringPointerMembers(void* storage, ICVString* string) {
  auto* empty = ::new (storage) ICVStringPtr;
  empty->~ICVStringPtr();
  auto* held = ::new (storage) ICVStringPtr(string);
  ICVStringPtr copy(*held);
  static_cast<void>(held->GetPtr());
  static_cast<void>(static_cast<ICVString*>(*held));
  static_cast<void>(held->operator->());
  static_cast<void>(held->operator*());
  copy.CopyString(*string);
  static_cast<void>(*held == static_cast<const ICVString*>(string));
  held->~ICVStringPtr();

  // The constructors and the destructor as a base's, which the Itanium ABI emits apart.
  struct Derived : ICVStringPtr {
    explicit Derived(ICVString* held) : ICVStringPtr(held) {}
    Derived() = default;
    Derived(const Derived& other) = default;
  };
  Derived derived(string);
  Derived defaulted;
  Derived copied(derived);
}

}  // namespace plaintext
