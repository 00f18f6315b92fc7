// Elements with their intrusive child lists, and the framework's chunk bookkeeping: every
// BeginChunk and EndChunk is logged in order and counted, and GetChunkStatus reports the open
// chunks less a shortfall that a test may set to play a host that lost count.
#include "host/element.h"

#include <vector>

#include "host/standin/framework_state.h"

Element::Element(ElementTypeEnum type)
    : type_(type), firstChild_(nullptr), lastChild_(nullptr), nextSibling_(nullptr) {}

// An element owns its children, and deleting each one deletes its own subtree in turn.
Element::~Element() {
  Element* child = firstChild_;
  while (child != nullptr) {
    // Read before the delete, since the link lives inside the child.
    Element* next = child->nextSibling_;
    delete child;
    child = next;
  }
}

// Appends in constant time through lastChild_. The child must not already be in a list, because
// its sibling link is overwritten here.
void Element::AddChild(Element* child) {
  if (child == nullptr || child == this) return;
  child->nextSibling_ = nullptr;
  if (lastChild_ == nullptr) {
    firstChild_ = child;
  } else {
    lastChild_->nextSibling_ = child;
  }
  lastChild_ = child;
}

int Element::GetNumberOfChildren() const {
  int count = 0;
  for (const Element* child = firstChild_; child != nullptr; child = child->nextSibling_)
    ++count;
  return count;
}

// Counts from 0, so with three children n = 2 gives the last and n = 3 gives null.
Element* Element::GetNthChild(int n) const {
  if (n < 0) return nullptr;
  Element* child = firstChild_;
  while (child != nullptr && n > 0) {
    child = child->nextSibling_;
    --n;
  }
  return child;
}

namespace cvstandin::internal {
namespace {

struct ChunkState {
  std::vector<ChunkCall> log;
  unsigned open = 0;
  unsigned shortfall = 0;
  ChunkObserver observer = nullptr;
  void* context = nullptr;
};

// Created on first use, so it is ready even for calls made during static initialisation.
ChunkState& Chunks() {
  static ChunkState state;
  return state;
}

// The log and the count change before the observer runs, so it sees the call already included. An
// end without a begin is logged but leaves the count at 0.
void Record(ChunkCall call) {
  ChunkState& state = Chunks();
  state.log.push_back(call);
  if (call == ChunkCall::kBegin) {
    ++state.open;
  } else if (state.open > 0) {
    --state.open;
  }
  if (state.observer != nullptr) state.observer(call, state.context);
}

}  // namespace

std::vector<ChunkCall> RecordedChunkCalls() {
  return Chunks().log;
}
void ClearChunkLog() {
  Chunks().log.clear();
}
unsigned OpenChunkCount() {
  return Chunks().open;
}
void SetShortfall(unsigned shortfall) {
  Chunks().shortfall = shortfall;
}
void SetObserver(ChunkObserver observer, void* context) {
  Chunks().observer = observer;
  // Removing the observer drops its context too, so no stale pointer is kept.
  Chunks().context = observer != nullptr ? context : nullptr;
}
void ResetChunks() {
  ChunkState& state = Chunks();
  state.log.clear();
  state.open = 0;
  state.shortfall = 0;
  state.observer = nullptr;
  state.context = nullptr;
}

}  // namespace cvstandin::internal

// Where the declarations give them a result, the chunks open after the call.
CV_CHUNK_CALL_RESULT ElementUtil::BeginChunk() {
  cvstandin::internal::Record(cvstandin::ChunkCall::kBegin);
  return static_cast<CV_CHUNK_CALL_RESULT>(cvstandin::internal::OpenChunkCount());
}

CV_CHUNK_CALL_RESULT ElementUtil::EndChunk() {
  cvstandin::internal::Record(cvstandin::ChunkCall::kEnd);
  return static_cast<CV_CHUNK_CALL_RESULT>(cvstandin::internal::OpenChunkCount());
}

CV_CHUNK_STATUS ElementUtil::GetChunkStatus() {
  const unsigned open = cvstandin::internal::OpenChunkCount();
  const unsigned shortfall = cvstandin::internal::Chunks().shortfall;
  // The comparison keeps the unsigned subtraction from wrapping: 3 open with shortfall 1 gives 2,
  // and 1 open with shortfall 2 gives 0. The result is then capped at 0xffff.
  const unsigned status = open > shortfall ? open - shortfall : 0;
  return static_cast<CV_CHUNK_STATUS>(status > 0xffff ? 0xffff : status);
}
