// Preferences: the import options a reader offers and the host shows. A reader fills a
// CVPreferenceList with preferences; the host shows them, lets the user change their current
// values and hands the list back.
//
// Ownership: a list owns its preferences and deletes them through their virtual destructors; a
// group owns its constituent list, which must come from the memory service (a reader module
// takes the block through its own allocation from the service and constructs the list in it)
// and goes back there; an enumeration owns its value-id array, which must come from the memory
// service (CVMemoryService::Allocate) and goes back there.
//
// Texts: a preference without a name given shows the text that the reader module's string
// table holds for its id, as do enumeration values for their value ids (see
// host/standin/resources.h for how the framework finds the table).
#ifndef CORVANE_HOST_PREFERENCES_H_
#define CORVANE_HOST_PREFERENCES_H_

#include "host/cv_api.h"
#include "host/enums.h"
#include "host/strings.h"

class Value;
class CVPreferenceList;

class CV_API CVPreference {
 public:
  explicit CVPreference(unsigned id);
  CVPreference(const CCVString& name, unsigned id);
  virtual ~CVPreference();
  CVPreference(const CVPreference&) = delete;
  CVPreference& operator=(const CVPreference&) = delete;

  // The name to show: the one given at construction, else the string-table text of the id,
  // else the empty text.
  virtual void GetMenuName(CCVString& name, LocaleIDEnum locale);
  virtual void GetType(ValueTypeEnum& type) const = 0;
  // A new Value with the initial value, or null when there is none.
  virtual void GetDefaultValue(Value*& value) = 0;
  // A new Value with the current value, or null when there is none.
  virtual void GetCurrentValue(Value*& value) = 0;
  // Copies the content of `value` into the current value; a value of another kind, or null,
  // changes nothing. The caller keeps `value`.
  virtual void SetCurrentValue(Value*& value) = 0;

  unsigned GetId() const { return id_; }
  bool HasName() const { return hasName_; }

 protected:
  // Throws when the host has told the framework to fail reads of this preference's id
  // (host/standin/control.h).
  void CheckReadFault() const;

 private:
  unsigned id_;
  bool hasName_;
  CCVString name_;
};

class CV_API CVBooleanPreference : public CVPreference {
 public:
  CVBooleanPreference(short value, unsigned id);
  ~CVBooleanPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  void GetDefaultValue(Value*& value) override;
  void GetCurrentValue(Value*& value) override;
  void SetCurrentValue(Value*& value) override;

 private:
  short default_;
  short current_;
};

class CV_API CVIntegerPreference : public CVPreference {
 public:
  CVIntegerPreference(int value, unsigned id);
  ~CVIntegerPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  void GetDefaultValue(Value*& value) override;
  void GetCurrentValue(Value*& value) override;
  void SetCurrentValue(Value*& value) override;

 private:
  int default_;
  int current_;
};

class CV_API CVGroupPreference : public CVPreference {
 public:
  explicit CVGroupPreference(unsigned id);
  ~CVGroupPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  // A group has no value of its own: both give null.
  void GetDefaultValue(Value*& value) override;
  void GetCurrentValue(Value*& value) override;
  void SetCurrentValue(Value*& value) override;

  // Takes over `list`, deleting the list held before.
  void SetConstituentPreferenceList(CVPreferenceList* list);
  // The members' list (null when none was given); the group keeps it.
  void GetConstituentPreferenceList(CVPreferenceList** list);

 private:
  CVPreferenceList* members_;
};

class CV_API CVEnumPreference : public CVPreference {
 public:
  // Takes over `valueIds`, an array of `count` value ids from the memory service. The
  // enumeration starts without a current value.
  CVEnumPreference(const CCVString& name, unsigned id, int count, unsigned* valueIds,
                   LocaleIDEnum locale);
  ~CVEnumPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  // The text of the first value, or null when there are no values.
  void GetDefaultValue(Value*& value) override;
  // The current text; without one, the text of the first value; null when there is neither.
  void GetCurrentValue(Value*& value) override;
  // Takes the text of a string value. Any text is accepted, also one outside the offered values.
  void SetCurrentValue(Value*& value) override;
  virtual int GetNumberOfEnumerations();
  // The text of value n (0-based): the string-table text of its value id, or the empty text.
  virtual void GetNthEnumerationString(int n, CCVString& text, LocaleIDEnum locale);

  void SetCurrentValue(const CCVString& text);
  // The value id of value n, or 0 when n is out of range.
  unsigned GetNthValueId(int n) const;
  LocaleIDEnum GetLocale() const { return locale_; }
  bool HasCurrentValue() const { return hasCurrent_; }

 private:
  int count_;
  unsigned* valueIds_;
  LocaleIDEnum locale_;
  bool hasCurrent_;
  CCVString current_;
};

class CV_API CVPreferenceList {
 public:
  CVPreferenceList();
  virtual ~CVPreferenceList();
  CVPreferenceList(const CVPreferenceList&) = delete;
  CVPreferenceList& operator=(const CVPreferenceList&) = delete;

  // Appends `preference` and takes it over. When it cannot be stored, the list deletes it and
  // throws std::bad_alloc. Null is ignored.
  void Add(CVPreference* preference);
  // Stores preference n (0-based) in `*preference`, or null when the list has no such entry.
  void GetNthPreference(int n, CVPreference** preference);
  int GetCount() const { return count_; }

 private:
  CVPreference** entries_;
  int count_;
  int capacity_;
};

// For the stand-in's sources (see host/value.h): whether the list has a destructor of its own
// and allocation operators, and what Add returns.
#define CV_PREFERENCE_LIST_HAS_DESTRUCTOR 1
#define CV_PREFERENCE_LIST_OPERATORS 0
#define CV_LIST_ADD_RESULT void

#endif  // CORVANE_HOST_PREFERENCES_H_
