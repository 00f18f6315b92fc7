// An import as the tests and fuzzers run it: a scripted input stream, the offered list (edited)
// or the host's own, the import loop (hostside/import_loop.h), and what the host saw recorded
// as a compact text dump with the child stories' texts. Used by the reader, options, model and
// slicing tests and the import fuzzers.
//
// Dump format: one line per event, in order:
//   begin / end                        a chunk call
//   pub0 <element>                     the publication from GetPublication
//   <element>                          an element from GetNextElement
//   null err=<code>                    the GetNextElement call that returned null
// An element is written as  kind(fields){children}:
//   pub(platform=507,quotes=1,second=1,valign=0)   parent(info=-)   child("text"){...}
//   runs{...}   run(0,5){...}   attrs(enc=2,uni=0,ws=0,cp=27,dict=-)
// "-" stands for a getter that returned null. Child-story text is shown with C escapes for
// bytes outside printable ASCII (\r, \t, \n, \xNN).
#ifndef CORVANE_HOSTSIDE_IMPORT_DUMP_H_
#define CORVANE_HOSTSIDE_IMPORT_DUMP_H_

#include <functional>
#include <string>
#include <vector>

#include "host/reader.h"
#include "host/standin/streams.h"

class CVPreferenceList;
class Element;
class Value;

namespace cvhostside {

struct ImportRequest {
  std::string input;
  // Init with the list GetImportPrefs offers (after `editOptions`), or with none.
  bool withOptions = false;
  std::function<void(CVPreferenceList*)> editOptions;
  // Init with this list the host built itself instead (it stays the caller's); overrides
  // withOptions.
  CVPreferenceList* hostList = nullptr;
  // SetPositionsInBytes(false) after Init.
  bool positionsInUnits = false;
  // Ask GetPublication before the first GetNextElement.
  bool getPublication = true;
  // Misbehaviour of the input stream.
  cvstandin::StreamScript script;
  // Stop after this many GetNextElement calls (a guard against a reader that never ends).
  int maxCalls = 1 << 20;
  // Call Reset at the end.
  bool reset = true;
  // Show child-story texts in the dump; otherwise their length in bytes, as child(#n).
  bool textInDump = true;
};

struct ImportOutcome {
  std::string dump;
  std::vector<std::string> stories;  // text of each delivered child story, in order
  std::string text;                  // all child-story texts, one after the other
  int errorCode = 0;                 // global error code after the final null
  int calls = 0;                     // GetNextElement calls made
};

// Runs one whole import of request.input on `reader`. The global error code is cleared first.
// Every element delivered is dumped and deleted, as a host that discards what it has read.
ImportOutcome RunImport(CVReader* reader, const ImportRequest& request);

// The compact dump of one element and its children (the element stays the caller's).
std::string DumpElement(Element* element, bool withText = true);
// The text of a child story, read through its GetTextStream.
std::string StoryText(Element* childStory);
// Escapes bytes as the dump shows them.
std::string Escape(const std::string& bytes);
// A Value as the dump shows it ("-" for null); deletes the value.
std::string TakeValue(Value* value);

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_IMPORT_DUMP_H_
