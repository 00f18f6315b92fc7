// Allocation failures in every operation that allocates: for each scenario the allocations of a
// sound run are counted, then each of them (and the one after the last) fails in turn, once or
// from then on. Each run ends either with exactly the sound result or with the documented
// failure after a true prefix of it (null and error code 4 for an import, no records for the
// supported formats); nothing leaks and nothing crashes. A run that reports no failure must
// equal the sound run, so a failure absorbed at the cost of text or of a chosen option shows up
// as a difference.
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/slice_size.h"
#include "gtest/gtest.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/format.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "tests/options/option_lists.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"

namespace {

using cvstandin::FailureMode;
using cvtest::ImportOutcome;
using cvtest::ImportRequest;

constexpr std::size_t kSlice = plaintext::kSliceBytes;

std::string ThreeSlices() {
  std::string text;
  while (text.size() < 2 * kSlice + kSlice / 512)
    text += "line of text\r\n\r\nand\tmore  \r\n";
  return text;
}

// UTF-16 of `units` behind its byte-order mark, repeated until it fills more than two slices.
std::string Utf16ThreeSlices(const std::vector<unsigned>& units, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  while (bytes.size() < 2 * kSlice + kSlice / 512) {
    for (unsigned unit : units) {
      const char low = static_cast<char>(unit & 0xFF);
      const char high = static_cast<char>(unit >> 8);
      bytes += bigEndian ? high : low;
      bytes += bigEndian ? low : high;
    }
  }
  return bytes;
}

const std::vector<unsigned> kUtf16Line = {'l', 0xE9, 'g', 0x4E2D, ' ', ' ',    0xD83D, 0xDE00, 9,
                                          13,  10,   13,  10,     'n', 0x2028, 'x',    0x2029};

std::string Utf8ThreeSlices() {
  std::string text = "\xEF\xBB\xBF";
  while (text.size() < 2 * kSlice + kSlice / 512)
    text += "ligne \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\r\n\n\ttab  \r\n";
  return text;
}

std::string ShiftJisThreeSlices() {
  std::string text;
  while (text.size() < 2 * kSlice + kSlice / 512)
    text += "\x88\xA0\x88\xA1\x81\x40\x81\x40 kana \x83\x41\r\n\r\n";
  return text;
}

// What the host saw of one operation.
struct Observed {
  bool failed = false;  // the operation reported its documented failure
  std::string shown;    // the whole result as text; for a failed run, what came before it
  std::vector<std::string> stories;
};

// Runs the operation once; `start` is called right before the allocations that count.
using Operation = std::function<Observed(CVReader*, const std::function<void()>& start)>;

Observed FromImport(const ImportOutcome& outcome) {
  Observed observed;
  observed.shown = outcome.dump;
  observed.stories = outcome.stories;
  observed.failed = outcome.errorCode != 0;
  if (observed.failed) {
    EXPECT_EQ(outcome.errorCode, 4);
    // The final null is the failure; what came before it is the delivered prefix.
    const std::string last = "null err=4\n";
    const bool endsWithFailure =
        outcome.dump.size() >= last.size() &&
        outcome.dump.compare(outcome.dump.size() - last.size(), last.size(), last) == 0;
    EXPECT_TRUE(endsWithFailure) << outcome.dump;
    if (endsWithFailure) observed.shown.resize(outcome.dump.size() - last.size());
  }
  return observed;
}

Operation Import(std::string input) {
  return [input](CVReader* reader, const std::function<void()>& start) {
    ImportRequest request;
    request.input = input;
    request.textInDump = false;
    request.getPublication = false;
    start();
    return FromImport(cvtest::RunImport(reader, request));
  };
}

// An import through the offered list with `edit` applied; allocations count from Init on (the
// offered list's own failures are those of GetImportPrefs, checked with the list's tests).
Operation ImportWithOptions(std::string input, std::function<void(CVPreferenceList*)> edit) {
  return [input, edit](CVReader* reader, const std::function<void()>& start) {
    ImportRequest request;
    request.input = input;
    request.textInDump = false;
    request.getPublication = false;
    request.withOptions = true;
    request.editOptions = [&](CVPreferenceList* list) {
      edit(list);
      start();
    };
    return FromImport(cvtest::RunImport(reader, request));
  };
}

Observed SupportedFormats(CVReader* reader, const std::function<void()>& start) {
  Observed observed;
  Format* formats = nullptr;
  unsigned short count = 9;
  start();
  reader->GetSupportedFormats(&formats, &count);
  if (formats == nullptr) {
    observed.failed = true;
    EXPECT_EQ(count, 0);
    return observed;
  }
  observed.shown = std::to_string(count);
  for (unsigned short i = 0; i < count; ++i) {
    observed.shown += ' ';
    observed.shown += std::to_string(formats[i].fileType);
    observed.shown += ':';
    observed.shown += formats[i].extension;
  }
  cvstandin::DeleteFormatArray(formats);
  return observed;
}

Operation Recognition(std::string input) {
  return [input](CVReader* reader, const std::function<void()>& start) {
    cvstandin::MemoryStream stream(input);
    start();
    Observed observed;
    observed.shown = reader->CanRead(&stream) ? "text" : "not text";
    observed.shown += " at " + std::to_string(stream.Tell());
    return observed;
  };
}

struct Scenario {
  const char* name;
  Operation operation;
  std::size_t stories = 0;  // child stories of the sound run
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

std::vector<Scenario> Scenarios() {
  using cvtest::Member;
  using cvtest::Nth;
  return {
      {"empty", Import(""), 0},
      {"one_slice", Import("one slice\r\n\r\nof\ttext  \x01\r\n"), 1},
      {"three_slices", Import(ThreeSlices()), 3},
      {"utf8_mark", Import(Utf8ThreeSlices()), 3},
      {"utf16le", Import(Utf16ThreeSlices(kUtf16Line, false)), 3},
      {"utf16be", Import(Utf16ThreeSlices(kUtf16Line, true)), 3},
      {"shift_jis",
       ImportWithOptions(ShiftJisThreeSlices(),
                         [](CVPreferenceList* list) {
                           cvtest::SetText(Nth(list, 0), "ShiftJIS");
                           cvtest::SetBoolean(Member(list, 4, 0), true);
                           cvtest::SetInteger(Member(list, 4, 1), 2);
                         }),
       3},
      {"options",
       ImportWithOptions(ThreeSlices(),
                         [](CVPreferenceList* list) {
                           cvtest::SetText(Nth(list, 1), "Macintosh");
                           cvtest::SetBoolean(Member(list, 3, 0), true);
                           cvtest::SetBoolean(Member(list, 3, 1), true);
                           cvtest::SetBoolean(Member(list, 3, 2), false);
                           cvtest::SetInteger(Nth(list, 5), 7);
                         }),
       3},
      {"supported_formats", SupportedFormats},
      {"can_read", Recognition(ThreeSlices())},
  };
}

using AllocationFailure = cvtest::ReaderTestBase<::testing::TestWithParam<Scenario>>;

TEST_P(AllocationFailure, EveryAllocationInTurn) {
  const Operation& operation = GetParam().operation;
  unsigned long before = 0;
  const Observed sound = operation(reader, [&] { before = cvstandin::GetMemoryStats().calls; });
  const unsigned long allocations = cvstandin::GetMemoryStats().calls - before;
  ASSERT_FALSE(sound.failed) << sound.shown;
  ASSERT_EQ(sound.stories.size(), GetParam().stories);
  ASSERT_EQ(LiveBlocks(), 0u);

  unsigned long runs = 0;
  unsigned long failedRuns = 0;
  for (FailureMode mode : {FailureMode::kTransient, FailureMode::kPersistent}) {
    for (unsigned long k = 1; k <= allocations + 1; ++k) {
      SCOPED_TRACE((mode == FailureMode::kTransient ? "transient k=" : "persistent k=") +
                   std::to_string(k) + " of " + std::to_string(allocations));
      const Observed observed = operation(reader, [&] { cvstandin::FailAllocation(k, mode); });
      cvstandin::ClearAllocationFailure();
      ++runs;
      if (observed.failed) {
        ++failedRuns;
        EXPECT_EQ(sound.shown.compare(0, observed.shown.size(), observed.shown), 0)
            << observed.shown;
        ASSERT_LE(observed.stories.size(), sound.stories.size());
        for (std::size_t i = 0; i < observed.stories.size(); ++i)
          EXPECT_TRUE(observed.stories[i] == sound.stories[i]) << "story " << i;
      } else {
        EXPECT_EQ(observed.shown, sound.shown);
        EXPECT_TRUE(observed.stories == sound.stories) << "stories differ";
      }
      EXPECT_EQ(LiveBlocks(), 0u);
    }
  }
  // Allocation failures reach the host as failures; they are not all absorbed.
  if (allocations > 0) {
    EXPECT_GT(failedRuns, 0u);
  }
  RecordProperty("allocations", static_cast<int>(allocations));
  RecordProperty("runs", static_cast<int>(runs));
  std::cout << "[ alloc    ] " << GetParam().name << ": " << allocations << " allocations, " << runs
            << " runs, " << failedRuns << " reported a failure\n";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AllocationFailure, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

// A publication that cannot be made is reported, and the import itself goes on.
TEST(ImportFailure, GetPublicationWithoutMemory) {
  cvstandin::ResetFramework();
  cvtest::LoadedModule module;
  CVReader* reader = module.GetReader();
  ASSERT_NE(reader, nullptr);
  cvstandin::MemoryStream stream(std::string("x"));
  reader->Init(&stream, nullptr);
  for (unsigned long k = 1; k <= 2; ++k) {
    CVErrorUtils::CVSetGlobalErrorCode(0, 0);
    cvstandin::FailAllocation(k, FailureMode::kTransient);
    EXPECT_EQ(reader->GetPublication(), nullptr);
    EXPECT_EQ(CVErrorUtils::CVGetGlobalErrorCode(), 4);
    cvstandin::ClearAllocationFailure();
  }
  int elements = 0;
  while (Element* element = reader->GetNextElement()) {
    ++elements;
    delete element;
  }
  EXPECT_EQ(elements, 3);
  reader->Reset();
  delete reader;
  cvstandin::ResetFramework();
}

}  // namespace
