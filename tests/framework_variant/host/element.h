// The second declaration set's elements: a larger Element, and GetChunkStatus as an int.
#ifndef CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_ELEMENT_H_
#define CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_ELEMENT_H_

#include "host/cv_api.h"
#include "host/enums.h"

// The result type of GetChunkStatus below; the two must change together.
#define CV_CHUNK_STATUS int
// Nothing comes back from BeginChunk and EndChunk here, so the state has to be asked for with
// GetChunkStatus.
#define CV_CHUNK_CALL_RESULT void

class CV_API Element {
 public:
  explicit Element(ElementTypeEnum type);
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  void AddChild(Element* child);

  ElementTypeEnum GetElementType() const { return type_; }
  int GetNumberOfChildren() const;
  Element* GetNthChild(int n) const;
  Element* GetFirstChild() const { return firstChild_; }
  Element* GetNextSibling() const { return nextSibling_; }

 private:
  // Pushes type_ and the links five pointers further in, 20 bytes on a 32-bit target; the inline
  // getters compile those offsets into the calling module.
  void* frameworkData_[5] = {};
  ElementTypeEnum type_;
  Element* firstChild_;
  Element* lastChild_;
  Element* nextSibling_;
};

class CV_API ElementUtil {
 public:
  static void BeginChunk();
  static void EndChunk();
  static int GetChunkStatus();
};

#endif  // CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_ELEMENT_H_
