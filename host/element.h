// Elements of the document model and the framework's chunk bookkeeping. A reader hands the
// host a tree of elements; each element owns the children added to it.
#ifndef CORVANE_HOST_ELEMENT_H_
#define CORVANE_HOST_ELEMENT_H_

#include "host/cv_api.h"
#include "host/enums.h"

class CV_API Element {
 public:
  explicit Element(ElementTypeEnum type);
  // Deletes the children, each through its virtual destructor.
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // Appends `child` to the children and takes it over. Never fails; null is ignored.
  void AddChild(Element* child);

  ElementTypeEnum GetElementType() const { return type_; }
  int GetNumberOfChildren() const;
  // Child n (0-based) in AddChild order, or null.
  Element* GetNthChild(int n) const;
  Element* GetFirstChild() const { return firstChild_; }
  Element* GetNextSibling() const { return nextSibling_; }

 private:
  ElementTypeEnum type_;
  Element* firstChild_;
  Element* lastChild_;
  Element* nextSibling_;
};

class CV_API ElementUtil {
 public:
  // A reader brackets the elements it hands over in chunks: BeginChunk opens one, EndChunk
  // closes the innermost open one.
  static void BeginChunk();
  static void EndChunk();
  // The host's count of open chunks; it rises by one with each BeginChunk.
  static unsigned short GetChunkStatus();
};

// For the stand-in's sources (see host/value.h): GetChunkStatus's result type, and what
// BeginChunk and EndChunk return.
#define CV_CHUNK_STATUS unsigned short
#define CV_CHUNK_CALL_RESULT void

#endif  // CORVANE_HOST_ELEMENT_H_
