/*
 * Writes a trace of reader calls as JSON, one object to a line. Each event method starts line_
 * afresh by assignment, completes the object and calls Line, which hands the text to sink_. Events
 * that carry an element write its whole subtree through a recursive helper, so a single line can
 * grow as large as the tree beneath that element.
 */
#include "hostside/trace_writer.h"

#include <cstdint>

#include "host/document_model.h"
#include "host/element.h"
#include "hostside/element_reading.h"
#include "hostside/json.h"

namespace cvhostside {
namespace {

// Begins with a comma, so the object in `out` must already hold a member. `name` goes in unescaped
// and must need no JSON escaping.
void Field(std::string& out, const char* name, Value* value) {
  out += ",\"";
  out += name;
  out += "\":";
  AppendValueJson(out, value);
}

// Writes type, then the fields of that type, then children. If the cast fails for the reported
// type, the fields are left out but the children still follow. Siblings of `element` itself are
// not written.
void AppendElementJson(std::string& out, Element& element) {
  const int type = element.GetElementType();
  out += "{\"type\":" + std::to_string(type);
  switch (type) {
    case kCVElementPublication:
      if (auto* publication = dynamic_cast<CVDPublication*>(&element)) {
        Field(out, "filePlatform", publication->GetFilePlatform());
        Field(out, "useTypographersQuotes", publication->GetUseTypographersQuotes());
        Field(out, "secondFlag", publication->GetSecondFlag());
        Field(out, "verticalAlignment", publication->GetVerticalAlignment());
      }
      break;
    case kCVElementParentStory:
      if (auto* parent = dynamic_cast<CVDParentStory*>(&element)) {
        Field(out, "storyInfo", parent->GetStoryInfo());
      }
      break;
    case kCVElementChildStory:
      if (auto* story = dynamic_cast<CVDChildStory*>(&element)) {
        out += ",\"text\":\"";
        Base64Encoder base64(out);
        const bool hasStream = ReadWholeStoryText(
            *story,
            [&base64](const std::uint8_t* data, std::size_t size) { base64.Add(data, size); });
        if (hasStream) {
          base64.Finish();
          out += '"';
        } else {
          // The opening quote went out before it was known whether a stream exists. Dropping the
          // last character takes it back, so the member reads "text":null, distinct from the "" of
          // an empty stream; this relies on nothing having been encoded after the quote.
          out.resize(out.size() - 1);
          out += "null";
        }
      }
      break;
    case kCVElementCharacterRun:
      if (auto* run = dynamic_cast<CVDCharacterRun*>(&element)) {
        Field(out, "start", run->GetStartPosition());
        Field(out, "end", run->GetEndPosition());
      }
      break;
    case kCVElementCharacterAttributes:
      if (auto* attributes = dynamic_cast<CVDCharacterAttributes*>(&element)) {
        Field(out, "encoding", attributes->GetEncoding());
        Field(out, "isUnicode", attributes->GetIsUnicode());
        Field(out, "writingScript", attributes->GetWritingScript());
        Field(out, "codePage", attributes->GetCodePage());
        Field(out, "dictionaryLanguage", attributes->GetDictionaryLanguage());
      }
      break;
    default:
      break;
  }
  out += ",\"children\":[";
  for (Element* child = element.GetFirstChild(); child != nullptr;
       child = child->GetNextSibling()) {
    if (child != element.GetFirstChild()) out += ',';
    AppendElementJson(out, *child);
  }
  out += "]}";
}

}  // namespace

void TraceWriter::Line() {
  line_ += '\n';
  sink_(line_);
  line_.clear();
}

void TraceWriter::CanRead(bool result, const std::string& charset) {
  line_ = "{\"event\":\"canRead\",\"version\":" + std::to_string(kTraceVersion) +
          ",\"result\":" + (result ? "true" : "false");
  // `charset` is inserted without quotes or escaping, so it must already be a JSON value; when
  // empty, the member is omitted.
  if (!charset.empty()) line_ += ",\"charset\":" + charset;
  line_ += "}";
  Line();
}

// A null publication is still traced, with "element":null.
void TraceWriter::Publication(Element* publication) {
  line_ = "{\"event\":\"getPublication\",\"element\":";
  if (publication != nullptr) {
    AppendElementJson(line_, *publication);
  } else {
    line_ += "null";
  }
  line_ += '}';
  Line();
}

void TraceWriter::Chunk(cvstandin::ChunkCall call) {
  line_ = call == cvstandin::ChunkCall::kBegin ? "{\"event\":\"beginChunk\"}"
                                               : "{\"event\":\"endChunk\"}";
  Line();
}

void TraceWriter::NextElement(Element& element) {
  line_ = "{\"event\":\"element\",\"element\":";
  AppendElementJson(line_, element);
  line_ += '}';
  Line();
}

void TraceWriter::End(int errorCode) {
  line_ = "{\"event\":\"end\",\"errorCode\":" + std::to_string(errorCode) + "}";
  Line();
}

}  // namespace cvhostside
