// ElementQueue as a circular doubly linked list with a sentinel head, each node a block from
// the memory service.
#include "reader/element_queue.h"

#include <new>

#include "base/module_memory.h"

namespace plaintext {

// Nodes are linked in just before the sentinel and taken from just after it, so elements leave in
// the order they came. An empty list's head points at itself, so linking needs no special case for
// either end. size_ has to change with the links, because Empty() reads it rather than the list.
struct ElementQueue::Node : ModuleObject {
  Node* next;
  Node* previous;
  Entry entry;
};

ElementQueue::ElementQueue() : head_(new Node), size_(0) {
  if (head_ == nullptr) throw std::bad_alloc();
  head_->next = head_;
  head_->previous = head_;
  head_->entry = Entry{nullptr, false};
}

ElementQueue::~ElementQueue() {
  // Pop frees nodes, not elements, hence the rule that the reader empties the queue first.
  while (!Empty())
    Pop();
  delete head_;
}

void ElementQueue::Push(Element* element, bool opensChunk) {
  // Allocated before any link changes, so a failed push leaves the queue as it was.
  Node* node = new Node;
  if (node == nullptr) throw std::bad_alloc();
  node->entry = Entry{element, opensChunk};
  node->next = head_;
  node->previous = head_->previous;
  head_->previous->next = node;
  head_->previous = node;
  ++size_;
}

const ElementQueue::Entry& ElementQueue::Front() const {
  return head_->next->entry;
}

ElementQueue::Entry ElementQueue::Pop() {
  // On an empty queue this would be the sentinel itself, and it would be deleted below; callers
  // test Empty() first.
  Node* node = head_->next;
  Entry entry = node->entry;
  node->previous->next = node->next;
  node->next->previous = node->previous;
  delete node;
  --size_;
  return entry;
}

}  // namespace plaintext
