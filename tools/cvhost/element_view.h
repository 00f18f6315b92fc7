// What the host reads from the elements a reader hands over: getter results as numbers and
// texts, a child story's text through its stream, and the attributes of a story's runs. Used
// by the trace, text and summary formats.
#ifndef CVHOST_ELEMENT_VIEW_H_
#define CVHOST_ELEMENT_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/value.h"

class Element;
class CVDChildStory;
class CVDCharacterAttributes;

namespace cvhost {

struct ValueDeleter {
  void operator()(Value* value) const { delete value; }
};
using OwnedValue = std::unique_ptr<Value, ValueDeleter>;

// The number a getter returned (integers, Booleans, enumerations), or none for null or a value
// that holds no number. Takes the value over.
std::optional<long long> TakeNumber(Value* value);

// Appends the JSON form of a getter's result: a number, a string, or null. Takes it over.
void AppendValueJson(std::string& out, Value* value);

// Reads the text of `story` through GetTextStream from its start to its end, handing each
// piece to `consume`. False when the getter gives null or no stream. Throws ToolError
// (kExitReaderFailure) when the stream reports a read error.
using BytesConsumer = std::function<void(const std::uint8_t* data, std::size_t size)>;
bool ReadStoryText(CVDChildStory& story, const BytesConsumer& consume);

// The character attributes of the first run of `story` (its run list's first run's first
// attributes child), or null when it has none.
CVDCharacterAttributes* FirstRunAttributes(Element& story);

}  // namespace cvhost

#endif  // CVHOST_ELEMENT_VIEW_H_
