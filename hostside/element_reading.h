// What a host reads from the elements a reader hands over: getter results as numbers and JSON,
// a child story's text through its stream, and the attributes of a story's first run. Used by
// the trace writer, the import dump, the benchmarks and cvhost's formats.
#ifndef CORVANE_HOSTSIDE_ELEMENT_READING_H_
#define CORVANE_HOSTSIDE_ELEMENT_READING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/value.h"

class Element;
class CVDChildStory;
class CVDCharacterAttributes;

namespace cvhostside {

struct ValueDeleter {
  void operator()(Value* value) const { delete value; }
};
using OwnedValue = std::unique_ptr<Value, ValueDeleter>;

struct ElementDeleter {
  void operator()(Element* element) const;
};
using OwnedElement = std::unique_ptr<Element, ElementDeleter>;

// A reader that broke the framework's contract in what it handed over (a story's text stream
// that cannot be positioned or read). cvhost reports it with its reader-failure status.
class ReaderFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The number a getter returned (integers, Booleans, enumerations), or none for null or a value
// that holds no number. Takes the value over.
std::optional<long long> TakeNumber(Value* value);

// Appends the JSON form of a getter's result: a number, a string, or null. Takes it over.
void AppendValueJson(std::string& out, Value* value);

using BytesConsumer = std::function<void(const std::uint8_t* data, std::size_t size)>;

enum class StoryRead {
  kNoStream,      // GetTextStream gave null or a value without a stream
  kWhole,         // read from its start to its end
  kUnpositioned,  // the stream could not be put at its start; nothing read
  kReadError,     // a read reported an error; what came before it was handed over
};
// Reads the text of `story` through GetTextStream from its start to its end, handing each
// piece to `consume`: all of it at once, where it is stored, from the stand-in's stream over a
// store in memory.
StoryRead ReadStoryText(CVDChildStory& story, const BytesConsumer& consume);
// The same; false for kNoStream, and throws ReaderFault for the two failures.
bool ReadWholeStoryText(CVDChildStory& story, const BytesConsumer& consume);

// The number of bytes in the text stream of `story`, from its size (a seek to its end), without
// reading them; none for kNoStream. Throws ReaderFault when the stream cannot be positioned.
std::optional<unsigned long long> StoryTextSize(CVDChildStory& story);

// The character attributes of the first run of `story` (its run list's first run's first
// attributes child), or null when it has none.
CVDCharacterAttributes* FirstRunAttributes(Element& story);

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_ELEMENT_READING_H_
