// The benchmark host: the texts that the import benchmarks read, and a host that loads the
// reader module and runs whole imports through the stand-in framework with the host-side
// library, deleting every element as it arrives (nothing is dumped or decoded). Used by
// import_bench (Google Benchmark, in memory) and import_file (one file, for bench/compare.sh).
#ifndef CORVANE_BENCH_IMPORT_HOST_H_
#define CORVANE_BENCH_IMPORT_HOST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hostside/loaded_module.h"

class CVPreferenceList;
class CVReader;
class CVStream;

namespace cvbench {

// The kinds of input the benchmarks import. All are the same prose: paragraphs of 2 to 8 lines
// of about 60 to 90 characters, a blank line between paragraphs, every third paragraph
// indented by four spaces, a few accented letters (and in the Unicode kinds a few CJK words).
enum class TextKind {
  kUtf8CrLf,     // UTF-8 with its mark, CR LF line ends
  kUtf8Lf,       // UTF-8 with its mark, LF line ends
  kUtf16Le,      // UTF-16 little-endian with its mark, CR LF
  kUtf16Be,      // UTF-16 big-endian with its mark, CR LF
  kCodePage,     // Windows Latin 1 bytes without a mark, CR LF; read as code-page text
  kUtf8OneLine,  // UTF-8 with its mark, a space wherever a line end would be: no line end at
                 // all, the slowest case for finding where to cut a slice
};

struct TextKindInfo {
  TextKind kind;
  const char* name;   // short name for command lines and file names
  const char* label;  // name in benchmark and table output
};
inline constexpr TextKindInfo kTextKinds[] = {
    {TextKind::kUtf8CrLf, "utf8-crlf", "UTF-8 CRLF"},
    {TextKind::kUtf8Lf, "utf8-lf", "UTF-8 LF"},
    {TextKind::kUtf16Le, "utf16le", "UTF-16LE CRLF"},
    {TextKind::kUtf16Be, "utf16be", "UTF-16BE CRLF"},
    {TextKind::kCodePage, "codepage", "code page CRLF"},
    {TextKind::kUtf8OneLine, "utf8-one-line", "UTF-8 without line ends"},
};
// The entry named `name`, or null.
const TextKindInfo* FindTextKind(std::string_view name);

// Text of `kind`, its mark included, of at most `bytes` bytes and at least `bytes` less one
// line; it always ends after a line end (or the space in its place). The same `kind` and
// `bytes` give the same text.
std::vector<unsigned char> MakeText(TextKind kind, std::size_t bytes);

// The option sets the benchmarks import with.
enum class CleanUp {
  kDefault,  // the offered preference list as it comes
  kAll,      // plus both return options and spaces-to-tab with a count of 4
};

// Sets the options of `cleanUp` on an offered list; false when the list lacks one of them.
bool ApplyCleanUp(CVPreferenceList* list, CleanUp cleanUp);

struct ImportResult {
  bool text = false;                   // CanRead's answer
  int errorCode = 0;                   // the global error code after the final null
  unsigned long elements = 0;          // elements GetNextElement handed over
  unsigned long stories = 0;           // child stories among them
  unsigned long long storedBytes = 0;  // bytes of text in those child stories
  // CanRead said text, the import ended without an error code and delivered at least the
  // publication and the parent story.
  bool Succeeded() const { return text && errorCode == 0 && elements >= 2; }
};

class ImportHost {
 public:
  // Loads the module at `modulePath`; see Loaded and Error.
  explicit ImportHost(const std::string& modulePath);
  ~ImportHost();
  ImportHost(const ImportHost&) = delete;
  ImportHost& operator=(const ImportHost&) = delete;

  bool Loaded() const { return reader_ != nullptr; }
  // Why the module could not be loaded or gave no reader.
  const std::string& Error() const { return error_; }

  // The reader's CanRead on `stream`.
  bool CanRead(CVStream& stream);

  // One whole import of `stream` as a host runs it: CanRead, GetImportPrefs and the options of
  // `cleanUp` set on the offered list (and the character set named `charset`, a catalogue
  // entry's name, unless it is empty), Init, GetPublication, GetNextElement until null, Reset.
  // Every element is deleted as soon as it arrives.
  ImportResult Import(CVStream& stream, CleanUp cleanUp, const std::string& charset = {});

 private:
  cvhostside::LoadedModule module_;
  CVReader* reader_ = nullptr;
  std::string error_;
};

}  // namespace cvbench

#endif  // CORVANE_BENCH_IMPORT_HOST_H_
