// A whole import of any input with any options, through the stand-in framework: it always
// ends without an error, leaks nothing, and the text delivered is the input cleaned at once.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/strings.h"
#include "host/value.h"
#include "tests/support/module_harness.h"
#include "tests/support/reference_normalizer.h"

extern "C" CVReader* GetReader();

namespace {

const char* const kCharacterSets[] = {"ANSI", "Unicode UTF16", "Unicode UTF8", "ShiftJIS"};
const char* const kPlatforms[] = {"PC", "Macintosh"};

void SetNumber(CVPreferenceList* list, unsigned id, int number, bool boolean) {
  CVPreference* preference = cvtest::FindPreference(list, id);
  if (preference == nullptr) std::abort();
  Value* value = nullptr;
  if (boolean) {
    const short flag = number != 0 ? 1 : 0;
    ValueUtil::CreateValueBool16(flag, value);
  } else {
    ValueUtil::CreateValueInteger32(number, value);
  }
  preference->SetCurrentValue(value);
  delete value;
}

// The text a host should receive: the mark skipped, the encoding chosen, cleaned whole.
std::string Expected(const std::string& input, int characterSet, int platform,
                     const plaintext::NormalizeOptions& options) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  int encoding = 2;
  bool bigEndian = false;
  std::size_t skip = 0;
  if (input.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    encoding = 1, skip = 2;
  } else if (input.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    encoding = 1, bigEndian = true, skip = 2;
  } else if (input.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    encoding = 0, skip = 3;
  }
  if (input.size() >= 2 && characterSet == 1) encoding = 1, bigEndian = platform == 1;
  if (input.size() >= 2 && characterSet == 2) encoding = 0, bigEndian = false;
  const std::string body = input.substr(skip < input.size() ? skip : input.size());
  if (encoding != 1) {
    const std::vector<std::uint8_t> bytes(body.begin(), body.end());
    const auto cleaned = plaintext::testing::ReferenceNormalize(bytes, options);
    return std::string(cleaned.begin(), cleaned.end());
  }
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
    const unsigned first = static_cast<unsigned char>(body[i]);
    const unsigned second = static_cast<unsigned char>(body[i + 1]);
    units.push_back(
        static_cast<std::uint16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  std::string out;
  for (std::uint16_t unit : plaintext::testing::ReferenceNormalize(units, options)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const cvfuzz::FuzzInput input(data + 1, size - 1);
  plaintext::NormalizeOptions options = input.Options();
  const int characterSet = data[0] & 3;
  const int platform = (data[0] >> 2) & 1;
  const bool withOptions = (data[0] & 8) != 0;
  if (!withOptions) options = plaintext::NormalizeOptions();
  options.shiftJisSpaces = withOptions && characterSet == 3;

  CVReader* reader = GetReader();
  if (reader == nullptr) std::abort();
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  cvtest::ImportRequest request;
  request.input.assign(input.bytes.begin(), input.bytes.end());
  request.withOptions = withOptions;
  request.editOptions = [&](CVPreferenceList* list) {
    static_cast<CVEnumPreference*>(cvtest::FindPreference(list, 1000))
        ->SetCurrentValue(CCVString(kCharacterSets[characterSet], kCVWritingScriptDefault));
    static_cast<CVEnumPreference*>(cvtest::FindPreference(list, 2000))
        ->SetCurrentValue(CCVString(kPlatforms[platform], kCVWritingScriptDefault));
    SetNumber(list, 5100, options.removeLineEndReturns, true);
    SetNumber(list, 5200, options.removeParagraphReturns, true);
    SetNumber(list, 6100, options.spacesToTab, true);
    SetNumber(list, 6200, options.spacesToTabCount, false);
  };
  const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
  if (outcome.errorCode != 0) std::abort();
  if (cvstandin::GetMemoryStats().liveBlocks != live) std::abort();
  const std::string expected =
      Expected(request.input, withOptions ? characterSet : 0, platform, options);
  if (outcome.text != expected) std::abort();
  return 0;
}
