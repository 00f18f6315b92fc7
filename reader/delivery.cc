// Element delivery: the host pulls the publication, the parent story and the child stories one
// at a time. The reader stays one slice ahead of the host and brackets what it hands over in
// framework chunks: the publication, the parent story and the first child story each open one,
// and the call that finds nothing left closes them all.
#include <new>

#include "base/framework.h"
#include "model/elements.h"
#include "model/story_builder.h"
#include "reader/plain_text_reader.h"

namespace plaintext {
namespace {

constexpr int kFailureCode = 4;

// Queues `element`, releasing it when the queue has no room for it.
void PushOrRelease(ElementQueue& queue, Element* element, bool opensChunk) {
  try {
    queue.Push(element, opensChunk);
  } catch (...) {
    delete element;
    throw;
  }
}

}  // namespace

Element* PlainTextReader::GetPublication() {
  if (importState != ImportState::kOpen) {
    if (importState == ImportState::kFailed) CVErrorUtils::CVSetGlobalErrorCode(kFailureCode, 0);
    return nullptr;
  }
  try {
    TextPublication* publication = new TextPublication;
    if (publication == nullptr) throw std::bad_alloc();
    if (parentStory == nullptr) {
      parentStory = new TextParentStory;
      if (parentStory == nullptr) {
        delete publication;
        throw std::bad_alloc();
      }
    }
    return publication;
  } catch (...) {
    CVErrorUtils::CVSetGlobalErrorCode(kFailureCode, 0);
    return nullptr;
  }
}

void PlainTextReader::QueueElements() {
  if (!publicationQueued) {
    publicationQueued = true;
    TextPublication* publication = new TextPublication(publicationSettings);
    if (publication == nullptr) throw std::bad_alloc();
    PushOrRelease(elementQueue, publication, true);
    if (parentStory == nullptr) {
      parentStory = new TextParentStory;
      if (parentStory == nullptr) throw std::bad_alloc();
    }
    // The reader keeps the parent story until it is queued.
    elementQueue.Push(parentStory, true);
    parentStory = nullptr;
  }
  // The builder keeps the story until it is queued.
  if (TextChildStory* story = storyBuilder.Story()) {
    elementQueue.Push(story, !childStoryQueued);
    childStoryQueued = true;
    storyBuilder.ReleaseStory();
  }
}

void PlainTextReader::FailImport() {
  if (CVErrorUtils::CVGetGlobalErrorCode() == 0) {
    CVErrorUtils::CVSetGlobalErrorCode(kFailureCode, 0);
  }
  PlainTextReader::Reset();
}

Element* PlainTextReader::GetNextElement() {
  if (importState != ImportState::kOpen) {
    if (importState == ImportState::kFailed && CVErrorUtils::CVGetGlobalErrorCode() == 0) {
      CVErrorUtils::CVSetGlobalErrorCode(kFailureCode, 0);
    }
    return nullptr;
  }

  if (elementQueue.Size() <= 1) {
    try {
      ProcessNextSlice();
      QueueElements();
    } catch (...) {
      FailImport();
      return nullptr;
    }
  }

  if (elementQueue.Empty()) {
    while (openChunks > 0) {
      ElementUtil::EndChunk();
      --openChunks;
    }
    return nullptr;
  }

  if (elementQueue.Front().opensChunk) {
    ++openChunks;
    ElementUtil::BeginChunk();
  }
  const ElementQueue::Entry entry = elementQueue.Pop();
  for (unsigned status = ElementUtil::GetChunkStatus(); status < openChunks; ++status) {
    ElementUtil::BeginChunk();
  }
  return entry.element;
}

}  // namespace plaintext
