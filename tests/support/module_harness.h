// The host side as the tests use it: the built module loaded by default (CV_MODULE_PATH), and
// the host-side library's import dump and preference lookup under the tests' namespace
// (hostside/). Used by the reader, options, model, text and host tests and by the fixture in
// reader_test.h.
#ifndef CORVANE_TESTS_SUPPORT_MODULE_HARNESS_H_
#define CORVANE_TESTS_SUPPORT_MODULE_HARNESS_H_

#include <string>

#include "hostside/import_dump.h"
#include "hostside/loaded_module.h"
#include "hostside/preference_access.h"

namespace cvtest {

// The module under test, loaded as the framework loads it.
class LoadedModule : public cvhostside::LoadedModule {
 public:
  explicit LoadedModule(const std::string& path = CV_MODULE_PATH)
      : cvhostside::LoadedModule(path) {}
};

using cvhostside::DumpElement;
using cvhostside::Escape;
using cvhostside::FindPreference;
using cvhostside::ImportOutcome;
using cvhostside::ImportRequest;
using cvhostside::RunImport;
using cvhostside::StoryText;
using cvhostside::TakeValue;

}  // namespace cvtest

#endif  // CORVANE_TESTS_SUPPORT_MODULE_HARNESS_H_
