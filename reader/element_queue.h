// ElementQueue: the reader's first-in, first-out queue of elements waiting to be handed to the
// host, each marked when a chunk opens just before the element is handed over.
// Its storage comes from the memory service; when that is exhausted, making the queue or adding
// an entry throws std::bad_alloc. The queue owns its elements until they are taken out.
#ifndef CORVANE_READER_ELEMENT_QUEUE_H_
#define CORVANE_READER_ELEMENT_QUEUE_H_

class Element;

namespace plaintext {

class ElementQueue {
 public:
  struct Entry {
    Element* element;
    bool opensChunk;
  };

  // Allocates the queue's head; throws std::bad_alloc when it cannot.
  ElementQueue();
  // Releases the head; the queue must be empty (the reader empties it first).
  ~ElementQueue();
  ElementQueue(const ElementQueue&) = delete;
  ElementQueue& operator=(const ElementQueue&) = delete;

  // Appends an entry; throws std::bad_alloc when no memory is left, and the caller keeps the
  // element.
  void Push(Element* element, bool opensChunk);
  // The front entry; the queue must not be empty.
  const Entry& Front() const;
  // Removes the front entry and returns it; the caller then owns its element.
  Entry Pop();
  bool Empty() const { return size_ == 0; }
  int Size() const { return size_; }

 private:
  struct Node;
  Node* head_;  // sentinel of a circular list
  int size_;
};

}  // namespace plaintext

#endif  // CORVANE_READER_ELEMENT_QUEUE_H_
