// The benchmark host and its texts.
#include "bench/import_host.h"

#include <random>

#include "host/document_model.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "host/stream.h"
#include "host/value.h"
#include "hostside/import_loop.h"
#include "hostside/preference_access.h"

namespace cvbench {
namespace {

// About this many code points of prose are made once and then repeated.
constexpr std::size_t kBlockCodePoints = 1 << 20;

// The order matters: the first 32 words are plain ASCII and Prose draws its ordinary words from
// those places. The 12 after them have letters beyond ASCII, and the last four of these don't fit
// in one byte. A new ASCII word needs the 32 in Prose changed too.
const char32_t* const kWords[] = {
    U"the",   U"quick",  U"brown",  U"fox",    U"jumps",  U"over",  U"a",     U"lazy",   U"dog",
    U"and",   U"then",   U"it",     U"naps",   U"while",  U"under", U"old",   U"tree",   U"in",
    U"of",    U"to",     U"is",     U"that",   U"for",    U"with",  U"text",  U"line",   U"page",
    U"story", U"import", U"reader", U"file",   U"words",  U"café",  U"naïve", U"façade", U"Straße",
    U"déjà",  U"señor",  U"über",   U"garçon", U"日本語", U"東京",  U"文字",  U"🙂",
};

// True when each code point fits in one byte, which Encode relies on for the code page: "café"
// passes (é is 0xE9), "東京" does not.
bool InCodePage(const std::u32string& word) {
  for (char32_t c : word)
    if (c > 0xFF) return false;
  return true;
}

// The prose of one block, as code points, with `lineEnd` after every line.
std::u32string Prose(TextKind kind, const std::u32string& lineEnd) {
  // The filter keeps the order and drops only words from the end of the table, so the code page
  // has 40 of the 44 words and its first 32 are the same.
  std::vector<std::u32string> words;
  for (const char32_t* word : kWords) {
    if (kind != TextKind::kCodePage || InCodePage(word)) words.emplace_back(word);
  }
  // The fixed seed makes each call give the same prose for the same arguments. How the
  // distribution maps the numbers is left to the standard library, so another library may give
  // other text.
  std::mt19937 random(20240611);
  const auto below = [&](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random);
  };
  std::u32string text;
  // The size is tested only between paragraphs, so the block ends with a whole paragraph and may
  // run somewhat past kBlockCodePoints.
  for (unsigned paragraph = 0; text.size() < kBlockCodePoints; ++paragraph) {
    for (unsigned lines = 2 + below(7), line = 0; line < lines; ++line) {
      if (line == 0 && paragraph % 3 == 0) text += U"    ";
      // The target lies 60 to 90 code points ahead, measured after any indent. A word begun before
      // it is finished: from 1000 with a target of 1080, a line at 1078 still takes a space and
      // "quick" and ends at 1084.
      const std::size_t target = text.size() + 60 + below(31);
      for (bool first = true; text.size() < target; first = false) {
        if (!first) text += U' ';
        // Ordinary words most of the time, a word with letters beyond ASCII now and then.
        const unsigned pick = below(100) < 95 ? below(32) : below(words.size());
        // About 5 picks in 100 come from the full list, where 12 of 44 words go beyond ASCII, so
        // such words are between 1 and 2 in 100.
        text += words[pick];
      }
      text += lineEnd;
    }
    // A second line end makes the blank line between paragraphs; in the one-line kind it is just
    // another space.
    text += lineEnd;
  }
  return text;
}

// U+65E5 goes out as 65 E5 in big-endian order and as E5 65 in little-endian. The unit must fit in
// 16 bits.
void PutUnit16(std::vector<unsigned char>& out, unsigned unit, bool bigEndian) {
  const auto high = static_cast<unsigned char>(unit >> 8);
  const auto low = static_cast<unsigned char>(unit & 0xFF);
  out.push_back(bigEndian ? high : low);
  out.push_back(bigEndian ? low : high);
}

// Appends one code point to out in the encoding of the kind, without a mark.
void Encode(TextKind kind, char32_t c, std::vector<unsigned char>& out) {
  const auto byte = [&](unsigned value) { out.push_back(static_cast<unsigned char>(value)); };
  switch (kind) {
    case TextKind::kUtf8CrLf:
    case TextKind::kUtf8Lf:
    case TextKind::kUtf8OneLine:
      if (c < 0x80) {
        byte(c);
      } else if (c < 0x800) {
        byte(0xC0 | c >> 6);
        byte(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        byte(0xE0 | c >> 12);
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
      } else {
        byte(0xF0 | c >> 18);
        byte(0x80 | (c >> 12 & 0x3F));
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
      }
      break;
    case TextKind::kUtf16Le:
    case TextKind::kUtf16Be: {
      const bool bigEndian = kind == TextKind::kUtf16Be;
      if (c < 0x10000) {
        PutUnit16(out, c, bigEndian);
      } else {
        // Beyond U+FFFF a surrogate pair is needed. For U+1F642 the offset is 0xF642: its upper
        // bits, 0x3D, give 0xD83D and its low ten bits, 0x242, give 0xDE42.
        PutUnit16(out, 0xD800 | (c - 0x10000) >> 10, bigEndian);
        PutUnit16(out, 0xDC00 | ((c - 0x10000) & 0x3FF), bigEndian);
      }
      break;
    }
    case TextKind::kCodePage:
      byte(c);  // Latin 1 letters have the same numbers in Windows Latin 1
      break;
  }
}

// The byte order mark that MakeText puts once at the very start; the code page has none and gets
// an empty vector.
std::vector<unsigned char> Mark(TextKind kind) {
  switch (kind) {
    case TextKind::kUtf8CrLf:
    case TextKind::kUtf8Lf:
    case TextKind::kUtf8OneLine:
      return {0xEF, 0xBB, 0xBF};
    case TextKind::kUtf16Le:
      return {0xFF, 0xFE};
    case TextKind::kUtf16Be:
      return {0xFE, 0xFF};
    case TextKind::kCodePage:
      break;
  }
  return {};
}

// Sets a Boolean or an integer preference; false when the list has none with `id`.
bool SetBooleanById(CVPreferenceList* list, unsigned id, bool on) {
  CVPreference* preference = cvhostside::FindPreference(list, id);
  if (preference == nullptr) return false;
  cvhostside::SetBoolean(preference, on);
  return true;
}

bool SetIntegerById(CVPreferenceList* list, unsigned id, int number) {
  CVPreference* preference = cvhostside::FindPreference(list, id);
  if (preference == nullptr) return false;
  cvhostside::SetInteger(preference, number);
  return true;
}

// The number of bytes stored in a child story, found from its text stream's end.
unsigned long long StoredBytes(Element* childStory) {
  // The cast is unchecked, so the caller must have made sure that the element is a child story.
  Value* value = static_cast<CVDChildStory*>(childStory)->GetTextStream();
  if (value == nullptr) return 0;
  CVStream* stream = nullptr;
  long size = 0;
  // Seeking to the end and asking for the position gives the length without reading the text. If
  // any step fails, size stays 0.
  if (value->GetContent(stream) && stream != nullptr && stream->Seek(0, kCVSeekFromEnd) == 0)
    size = stream->Tell();
  // The value is ours to delete, and the stream is not used after this.
  delete value;
  return size > 0 ? static_cast<unsigned long long>(size) : 0;
}

// Counts what the import delivers; every element is deleted by the loop as soon as it arrives.
class Counter : public cvhostside::ImportObserver {
 public:
  // Adds to the caller's result through a reference, so that result must outlive the counter.
  explicit Counter(ImportResult& result) : result_(result) {}
  void NextElement(Element& element) override {
    ++result_.elements;
    // The type test is what makes the cast in StoredBytes valid. The size has to be taken here,
    // while the element still exists.
    if (element.GetElementType() == kCVElementChildStory) {
      ++result_.stories;
      result_.storedBytes += StoredBytes(&element);
    }
  }

 private:
  ImportResult& result_;
};

}  // namespace

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid and must not be deleted.
const TextKindInfo* FindTextKind(std::string_view name) {
  for (const TextKindInfo& info : kTextKinds)
    if (name == info.name) return &info;
  return nullptr;
}

// Makes and encodes one block of prose, then fills the size with whole copies of it and a last
// part cut at a line end. Only the copying grows with the size.
std::vector<unsigned char> MakeText(TextKind kind, std::size_t bytes) {
  const std::u32string lineEnd = kind == TextKind::kUtf8Lf        ? U"\n"
                                 : kind == TextKind::kUtf8OneLine ? U" "
                                                                  : U"\r\n";
  const std::u32string prose = Prose(kind, lineEnd);

  // The block encoded, and where each of its lines ends.
  std::vector<unsigned char> block;
  std::vector<std::size_t> lineEnds;
  for (char32_t c : prose) {
    Encode(kind, c, block);
    // Testing the last character of the line end puts the offset after the LF of a CR LF pair. In
    // the one-line kind each space counts, so that text can be cut after any word.
    if (c == lineEnd.back()) lineEnds.push_back(block.size());
  }

  std::vector<unsigned char> text = Mark(kind);
  // Too little room even for the mark gives an empty text. This also keeps the unsigned bytes -
  // text.size() below from wrapping.
  if (text.size() > bytes) return {};
  text.reserve(bytes);
  while (bytes - text.size() >= block.size())
    text.insert(text.end(), block.begin(), block.end());
  // Then as many whole lines of the block as still fit.
  std::size_t fits = 0;
  // The offsets ascend, so the first that doesn't fit ends the search. With 100 bytes, a 3-byte
  // mark and a 40-byte block, two copies make 83; of lines ending at 15 and 30 only the first fits
  // the remaining 17, for a text of 98.
  for (std::size_t end : lineEnds) {
    if (end > bytes - text.size()) break;
    fits = end;
  }
  text.insert(text.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(fits));
  return text;
}

bool ApplyCleanUp(CVPreferenceList* list, CleanUp cleanUp) {
  if (cleanUp == CleanUp::kDefault) return true;
  // Stops at the first preference that is missing; those set before it stay set, so after false
  // the list is only partly changed.
  return SetBooleanById(list, 5100, true) && SetBooleanById(list, 5200, true) &&
         SetBooleanById(list, 6100, true) && SetIntegerById(list, 6200, 4);
}

// Each step needs the one before it. After a failure reader_ stays null, which is what Loaded
// tests, and error_ says which step it was.
ImportHost::ImportHost(const std::string& modulePath) : module_(modulePath) {
  if (!module_.Loaded()) {
    error_ = "cannot load " + modulePath + ": " + module_.Error();
    return;
  }
  if (module_.GetReaderFunction() == nullptr) {
    error_ = modulePath + " has no GetReader";
    return;
  }
  reader_ = module_.GetReader();
  if (reader_ == nullptr) error_ = "GetReader returned null";
}

ImportHost::~ImportHost() {
  // This runs before the members are destroyed, so module_ still exists while the reader is
  // deleted.
  delete reader_;
}

bool ImportHost::CanRead(CVStream& stream) {
  // There is no null test, so Loaded must be true before this or Import is called.
  return reader_->CanRead(&stream);
}

ImportResult ImportHost::Import(CVStream& stream, CleanUp cleanUp, const std::string& charset) {
  ImportResult result;
  // Clears any code left by an earlier import, which would otherwise show up in this result.
  CVErrorUtils::CVSetGlobalErrorCode(0, 0);
  // Only recorded: the import goes on after a no, and Succeeded then reports false.
  result.text = reader_->CanRead(&stream);

  CVPreferenceList* list = new CVPreferenceList;
  if (list == nullptr) {
    result.errorCode = -1;
    return result;
  }
  // The reader has to fill the list first, since the options below are looked up in it.
  reader_->GetImportPrefs(&stream, list);
  CVPreference* characterSet =
      charset.empty()
          ? nullptr
          : cvhostside::FindPreference(list, 1000, cvhostside::PreferenceKind::kEnumeration);
  // An option or character set that can't be set ends the call with -1 before the import starts.
  // An empty charset skips that part and leaves the offered choice.
  if (!ApplyCleanUp(list, cleanUp) ||
      (!charset.empty() &&
       (characterSet == nullptr || !cvhostside::SetText(characterSet, charset)))) {
    delete list;
    result.errorCode = -1;
    return result;
  }
  Counter counter(result);
  cvhostside::ImportSteps steps;
  cvhostside::DriveImport(*reader_, &stream, list, steps, counter);
  // Taken before Reset, so the result holds the code as the import left it.
  result.errorCode = CVErrorUtils::CVGetGlobalErrorCode();
  reader_->Reset();
  // Deleted last, so the list outlives every call made to the reader here.
  delete list;
  return result;
}

}  // namespace cvbench
