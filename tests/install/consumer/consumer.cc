// Loads the installed reader module as a host does and asks it about two inputs; prints one
// answer per line.
#include <cstdio>
#include <string>

#include "host/reader.h"
#include "host/standin/dynamic_library.h"
#include "host/standin/streams.h"

int main() {
  if (std::string(CONSUMER_MODULE) != std::string(CONSUMER_MODULE_DIR) + "/plaintext.cvrd") {
    std::printf("module %s is not in %s\n", CONSUMER_MODULE, CONSUMER_MODULE_DIR);
    return 1;
  }
  void* module = cvstandin::OpenLibrary(CONSUMER_MODULE);
  if (module == nullptr) {
    std::printf("cannot load: %s\n", cvstandin::LibraryError().c_str());
    return 1;
  }
  auto getReader =
      reinterpret_cast<CVGetReaderFunction>(cvstandin::FindLibrarySymbol(module, "GetReader"));
  if (getReader == nullptr) return 1;
  for (const char* input : {"plain words\r\n", "\x01\x02\x03\x04\x05\x06\x07\x08"}) {
    CVReader* reader = getReader();
    cvstandin::MemoryStream stream{std::string(input)};
    std::printf("%s\n", reader->CanRead(&stream) ? "text" : "not text");
    delete reader;
  }
  cvstandin::CloseLibrary(module);
  return 0;
}
