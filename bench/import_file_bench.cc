// import_file: the benchmark host for bench/compare.sh. Imports one file through the stand-in
// framework (a cvstandin::FileStream, the module loaded by the host side), deleting every element
// as it arrives, and prints one line of figures; or writes a benchmark text to a file.
//
//   import_file [--module PATH] [--clean-up default|all] [--charset NAME] [--repeat N] FILE
//   import_file --generate KIND SIZE FILE      KIND: utf8-crlf utf8-lf utf16le utf16be codepage;
//                                              SIZE in bytes, or with a suffix K, M or G (KiB..)
//
// The figures line: seconds=S (the fastest of the N imports) bytes=B gbps=G (10^9 bytes of
// input per second) stories=K stored=T (bytes of text stored) peak_kib=P (the memory
// service's peak of live bytes). Exit status 0 on success, 1 on a usage error, 2 when the
// file cannot be opened or written, 4 when an import fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/import_host.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: import_file [--module PATH] [--clean-up default|all] [--charset NAME] "
               "[--repeat N] FILE\n"
               "       import_file --generate KIND SIZE FILE\n");
  return 1;
}

// SIZE with an optional suffix K, M or G (powers of 1024); 0 when it is not a size.
unsigned long long ParseSize(const char* text) {
  char* end = nullptr;
  unsigned long long size = std::strtoull(text, &end, 10);
  if (end == text) return 0;
  switch (*end) {
    case 'K':
      size <<= 10;
      ++end;
      break;
    case 'M':
      size <<= 20;
      ++end;
      break;
    case 'G':
      size <<= 30;
      ++end;
      break;
    default:
      break;
  }
  return *end == '\0' ? size : 0;
}

int Generate(const char* kindName, const char* sizeText, const char* path) {
  const cvbench::TextKindInfo* kind = cvbench::FindTextKind(kindName);
  const unsigned long long size = ParseSize(sizeText);
  if (kind == nullptr || size == 0) return Usage();
  const std::vector<unsigned char> text = cvbench::MakeText(kind->kind, size);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    return 2;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string module = CV_MODULE_PATH;
  cvbench::CleanUp cleanUp = cvbench::CleanUp::kDefault;
  std::string charset;  // a catalogue entry's name; empty for the offered default
  int repeat = 1;
  const char* path = nullptr;
  if (argc > 1 && std::strcmp(argv[1], "--generate") == 0) {
    return argc == 5 ? Generate(argv[2], argv[3], argv[4]) : Usage();
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--module" && i + 1 < argc) {
      module = argv[++i];
    } else if (arg == "--clean-up" && i + 1 < argc) {
      const std::string set = argv[++i];
      if (set == "all") {
        cleanUp = cvbench::CleanUp::kAll;
      } else if (set != "default") {
        return Usage();
      }
    } else if (arg == "--charset" && i + 1 < argc) {
      charset = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
      if (repeat < 1) return Usage();
    } else if (path == nullptr && !arg.empty() && arg[0] != '-') {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();

  std::error_code error;
  const auto bytes = static_cast<unsigned long long>(std::filesystem::file_size(path, error));
  if (error) {
    std::fprintf(stderr, "import_file: %s: %s\n", path, error.message().c_str());
    return 2;
  }
  cvbench::ImportHost host(module);
  if (!host.Loaded()) {
    std::fprintf(stderr, "import_file: %s\n", host.Error().c_str());
    return 2;
  }
  double best = 0;
  cvbench::ImportResult result;
  cvstandin::ResetMemoryPeak();
  for (int run = 0; run < repeat; ++run) {
    cvstandin::FileStream stream;
    if (!stream.Open(path)) {
      std::perror(path);
      return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    result = host.Import(stream, cleanUp, charset);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!result.Succeeded()) {
      std::fprintf(stderr, "import_file: %s: the import failed (CanRead %s, error code %d)\n", path,
                   result.text ? "text" : "not text", result.errorCode);
      return 4;
    }
    if (run == 0 || took.count() < best) best = took.count();
  }
  std::printf("seconds=%.4f bytes=%llu gbps=%.3f stories=%lu stored=%llu peak_kib=%lu\n", best,
              bytes, static_cast<double>(bytes) / best / 1e9, result.stories, result.storedBytes,
              cvstandin::GetMemoryStats().peakBytes / 1024);
  return 0;
}
