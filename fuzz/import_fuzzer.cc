// A whole import as a host runs it: the input chooses the options and sets them in the offered
// list (or gives Init no list), the rest is the file, now and then repeated past one slice. The
// import ends without an error, leaks nothing, delivers a well-formed document, and each child
// story is its raw slice cleaned by the reference, the stories joined being the whole input
// cleaned wherever every cut was a safe one.
#include "fuzz/fuzz_support.h"
#include "host/standin/control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool withOptions = provider.ConsumeBool();
  cvfuzz::Settings settings;
  if (withOptions) settings = cvfuzz::PickSettings(provider);
  const bool positionsInUnits = provider.ConsumeBool();

  cvtest::ImportRequest request;
  request.input = cvfuzz::PickBody(provider);
  request.withOptions = withOptions;
  request.editOptions = [&](CVPreferenceList* list) { cvfuzz::Apply(list, settings); };
  request.textInDump = false;
  request.getPublication = false;
  request.positionsInUnits = positionsInUnits;

  CVReader* reader = cvfuzz::Reader();
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  const cvtest::ImportOutcome outcome = cvtest::RunImport(reader, request);
  if (cvstandin::GetMemoryStats().liveBlocks != live) cvfuzz::Fail("blocks leaked");
  if (outcome.errorCode != 0) cvfuzz::Fail("error code " + std::to_string(outcome.errorCode));

  const int characterSet = cvfuzz::CharacterSetOf(settings.characterSetText);
  const cvfuzz::Expected expected =
      cvfuzz::ExpectImport(request.input, characterSet, cvfuzz::PlatformOf(settings.platformText),
                           cvfuzz::CleanUpOf(settings));
  cvfuzz::CheckStories(outcome, expected);
  // Run positions count bytes unless the host asked for 16-bit units of UTF-16 text.
  cvfuzz::CheckDocument(outcome.dump, expected.stories,
                        positionsInUnits && expected.encoding == 1 ? 2 : 1);
  return 0;
}
