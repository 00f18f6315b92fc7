// The framework's preference classes and preference list. Texts that a reader does not give
// come from the current module's string table (host/standin/resources.h).
#include "host/preferences.h"

#include <cstddef>
#include <new>

#include "host/standin/control.h"
#include "host/standin/framework_state.h"
#include "host/standin/resources.h"
#include "host/standin/value_content.h"
#include "host/value.h"

namespace {

constexpr unsigned kLanguageEnglishUs = 1033;

unsigned preferenceFaultId = 0;

// A group's member list goes back as it came: through the list's own operator delete where its
// class declares one, else destroyed and handed to the memory service, where a group's list
// must come from (a module's allocation, or cvstandin::NewGroupList).
template <typename List>
void ReleaseMemberList(List* list) {
  if (list == nullptr) return;
  if constexpr (requires(void* block) { List::operator delete(block); }) {
    delete list;
  } else {
    list->~List();
    cvstandin::internal::Memory().DeAllocate(list);
  }
}

template <typename List>
List* NewMemberList() {
  if constexpr (requires(std::size_t size) { List::operator new(size); }) {
    return new List;
  } else {
    void* block = cvstandin::internal::AllocateBytes(sizeof(List));
    return block != nullptr ? ::new (block) List : nullptr;
  }
}

// The string-table text of `id` for `locale`, falling back to English (United States); null
// when the table has none.
const char* TableText(unsigned id, LocaleIDEnum locale) {
  const unsigned language =
      locale == kCVLocaleDefault ? kLanguageEnglishUs : static_cast<unsigned>(locale);
  const char* text = cvstandin::LookUpString(id, language);
  if (text == nullptr && language != kLanguageEnglishUs)
    text = cvstandin::LookUpString(id, kLanguageEnglishUs);
  return text;
}

CCVString TableString(unsigned id, LocaleIDEnum locale) {
  const char* text = TableText(id, locale);
  return CCVString(text != nullptr ? text : "", kCVWritingScriptDefault);
}

}  // namespace

namespace cvstandin::internal {

void SetPreferenceFault(unsigned id) {
  preferenceFaultId = id;
}

}  // namespace cvstandin::internal

CVPreferenceList* cvstandin::NewGroupList() {
  return NewMemberList<CVPreferenceList>();
}

// CVPreference

CVPreference::CVPreference(unsigned id)
    : id_(id), hasName_(false), name_(kCVWritingScriptDefault) {}

CVPreference::CVPreference(const CCVString& name, unsigned id)
    : id_(id), hasName_(true), name_(name) {}

CVPreference::~CVPreference() = default;

void CVPreference::GetMenuName(CCVString& name, LocaleIDEnum locale) {
  if (hasName_) {
    name = name_;
  } else {
    name = TableString(id_, locale);
  }
}

void CVPreference::CheckReadFault() const {
  if (preferenceFaultId != 0 && preferenceFaultId == id_)
    throw cvstandin::FrameworkFault{"injected fault: preference read refused"};
}

// CVBooleanPreference

CVBooleanPreference::CVBooleanPreference(short value, unsigned id)
    : CVPreference(id), default_(value), current_(value) {}

CVBooleanPreference::~CVBooleanPreference() = default;

void CVBooleanPreference::GetType(ValueTypeEnum& type) const {
  type = kCVValueBool16;
}

void CVBooleanPreference::GetDefaultValue(Value*& value) {
  CheckReadFault();
  ValueUtil::CreateValueBool16(default_, value);
}

void CVBooleanPreference::GetCurrentValue(Value*& value) {
  CheckReadFault();
  ValueUtil::CreateValueBool16(current_, value);
}

void CVBooleanPreference::SetCurrentValue(Value*& value) {
  short content = 0;
  if (value != nullptr && value->GetType() == kCVValueBool16 &&
      cvstandin::ContentOf(*value, content))
    current_ = content;
}

// CVIntegerPreference

CVIntegerPreference::CVIntegerPreference(int value, unsigned id)
    : CVPreference(id), default_(value), current_(value) {}

CVIntegerPreference::~CVIntegerPreference() = default;

void CVIntegerPreference::GetType(ValueTypeEnum& type) const {
  type = kCVValueInteger32;
}

void CVIntegerPreference::GetDefaultValue(Value*& value) {
  CheckReadFault();
  ValueUtil::CreateValueInteger32(default_, value);
}

void CVIntegerPreference::GetCurrentValue(Value*& value) {
  CheckReadFault();
  ValueUtil::CreateValueInteger32(current_, value);
}

void CVIntegerPreference::SetCurrentValue(Value*& value) {
  int content = 0;
  if (value != nullptr && value->GetType() == kCVValueInteger32 &&
      cvstandin::ContentOf(*value, content))
    current_ = content;
}

// CVGroupPreference

CVGroupPreference::CVGroupPreference(unsigned id) : CVPreference(id), members_(nullptr) {}

CVGroupPreference::~CVGroupPreference() {
  ReleaseMemberList(members_);
}

void CVGroupPreference::GetType(ValueTypeEnum& type) const {
  type = kCVValueGroup;
}

void CVGroupPreference::GetDefaultValue(Value*& value) {
  CheckReadFault();
  value = nullptr;
}

void CVGroupPreference::GetCurrentValue(Value*& value) {
  CheckReadFault();
  value = nullptr;
}

void CVGroupPreference::SetCurrentValue(Value*& /*value*/) {}

void CVGroupPreference::SetConstituentPreferenceList(CVPreferenceList* list) {
  if (list == members_) return;
  ReleaseMemberList(members_);
  members_ = list;
}

void CVGroupPreference::GetConstituentPreferenceList(CVPreferenceList** list) {
  if (list != nullptr) *list = members_;
}

// CVEnumPreference

CVEnumPreference::CVEnumPreference(const CCVString& name, unsigned id, int count,
                                   unsigned* valueIds, LocaleIDEnum locale)
    : CVPreference(name, id),
      count_(valueIds != nullptr && count > 0 ? count : 0),
      valueIds_(valueIds),
      locale_(locale),
      hasCurrent_(false),
      current_(kCVWritingScriptDefault) {}

CVEnumPreference::~CVEnumPreference() {
  cvstandin::internal::Memory().DeAllocate(valueIds_);
}

void CVEnumPreference::GetType(ValueTypeEnum& type) const {
  type = kCVValueString;
}

void CVEnumPreference::GetDefaultValue(Value*& value) {
  CheckReadFault();
  if (count_ == 0) {
    value = nullptr;
    return;
  }
  ValueUtil::CreateValueString(TableString(valueIds_[0], locale_), value);
}

void CVEnumPreference::GetCurrentValue(Value*& value) {
  CheckReadFault();
  if (hasCurrent_) {
    ValueUtil::CreateValueString(current_, value);
  } else if (count_ > 0) {
    ValueUtil::CreateValueString(TableString(valueIds_[0], locale_), value);
  } else {
    value = nullptr;
  }
}

void CVEnumPreference::SetCurrentValue(Value*& value) {
  if (value == nullptr || value->GetType() != kCVValueString) return;
  CCVString text(kCVWritingScriptDefault);
  if (cvstandin::ContentOf(*value, text)) SetCurrentValue(text);
}

int CVEnumPreference::GetNumberOfEnumerations() {
  return count_;
}

void CVEnumPreference::GetNthEnumerationString(int n, CCVString& text, LocaleIDEnum locale) {
  text = TableString(GetNthValueId(n), locale);
}

void CVEnumPreference::SetCurrentValue(const CCVString& text) {
  current_ = text;
  hasCurrent_ = true;
}

unsigned CVEnumPreference::GetNthValueId(int n) const {
  if (n < 0 || n >= count_) return 0;
  return valueIds_[n];
}

// CVPreferenceList

CVPreferenceList::CVPreferenceList() : entries_(nullptr), count_(0), capacity_(0) {}

#if CV_PREFERENCE_LIST_HAS_DESTRUCTOR
CVPreferenceList::~CVPreferenceList() {
#else
// The declarations' inline destructor calls this.
void CVPreferenceList::ReleaseEntries() {
#endif
  for (int i = 0; i < count_; ++i)
    delete entries_[i];
  cvstandin::internal::Memory().DeAllocate(entries_);
  entries_ = nullptr;
  count_ = capacity_ = 0;
}

#if CV_PREFERENCE_LIST_OPERATORS
void* CVPreferenceList::operator new(std::size_t size) noexcept {
  return cvstandin::internal::AllocateBytes(size);
}

void CVPreferenceList::operator delete(void* block) noexcept {
  cvstandin::internal::Memory().DeAllocate(block);
}
#endif

CV_LIST_ADD_RESULT CVPreferenceList::Add(CVPreference* preference) {
  if (preference == nullptr) return static_cast<CV_LIST_ADD_RESULT>(count_);
  if (count_ == capacity_) {
    const int capacity = capacity_ == 0 ? 8 : 2 * capacity_;
    // The entry array comes from the memory service too, so that its exhaustion reaches Add.
    auto* entries = static_cast<CVPreference**>(
        capacity_ < (1 << 24) ? cvstandin::internal::AllocateBytes(sizeof(CVPreference*) * capacity)
                              : nullptr);
    if (entries == nullptr) {
      delete preference;
      throw std::bad_alloc();
    }
    for (int i = 0; i < count_; ++i)
      entries[i] = entries_[i];
    cvstandin::internal::Memory().DeAllocate(entries_);
    entries_ = entries;
    capacity_ = capacity;
  }
  entries_[count_++] = preference;
  return static_cast<CV_LIST_ADD_RESULT>(count_);
}

void CVPreferenceList::GetNthPreference(int n, CVPreference** preference) {
  if (preference == nullptr) return;
  *preference = n >= 0 && n < count_ ? entries_[n] : nullptr;
}
