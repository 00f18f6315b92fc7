// A whole import as a host runs it: the input chooses the options and sets them in the offered
// list (or gives Init no list), the rest is the file, now and then repeated past one slice. The
// import ends without an error, leaks nothing and delivers a well-formed document whose stories
// joined are the whole input cleaned at once by the reference, none of them ending inside a
// character or longer than the bound (fuzz/fuzz_support.h, CheckSlicing).
#include "fuzz/fuzz_support.h"
#include "host/standin/control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool withOptions = provider.ConsumeBool();
  cvfuzz::Settings settings;
  if (withOptions) settings = cvfuzz::PickSettings(provider);
  const bool positionsInUnits = provider.ConsumeBool();

  cvhostside::ImportRequest request;
  request.input = cvfuzz::PickBody(provider);
  request.withOptions = withOptions;
  request.editOptions = [&](CVPreferenceList* list) { cvfuzz::Apply(list, settings); };
  request.textInDump = false;
  request.getPublication = false;
  request.positionsInUnits = positionsInUnits;

  CVReader* reader = cvfuzz::Reader();
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  const cvhostside::ImportOutcome outcome = cvhostside::RunImport(reader, request);
  if (cvstandin::GetMemoryStats().liveBlocks != live) cvfuzz::Fail("blocks leaked");
  if (outcome.errorCode != 0) cvfuzz::Fail("error code " + std::to_string(outcome.errorCode));

  cvfuzz::CheckSlicing(outcome, request.input, settings);
  // Run positions count bytes unless the host asked for 16-bit units of UTF-16 text.
  const cvfuzz::Encoding encoding =
      cvfuzz::LayoutOf(request.input, cvfuzz::CharacterSetOf(settings.characterSetText),
                       cvfuzz::PlatformOf(settings.platformText))
          .encoding;
  cvfuzz::CheckDocument(outcome.dump, outcome.stories,
                        positionsInUnits && encoding == cvfuzz::Encoding::kUtf16 ? 2 : 1);
  return 0;
}
