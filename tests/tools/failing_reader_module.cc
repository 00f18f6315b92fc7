// A reader module for cvhost's tests: it hands over a publication, a parent story and one child
// story of UTF-8 text, then reports a failure through the framework's error code, as a reader
// does when its input goes bad midway. It offers no import options. Built twice more:
// CV_GROW_INPUT appends a line to the file named by CV_GROW_FILE at the end and reports
// success, as if the input had grown while it was read, or (with CV_REWRITE_FILE instead)
// changes the first byte of that file and sets its modification time back, so that only the
// status-change time tells; CV_STALL_IMPORT waits forever after the
// child story, so that a test can end cvhost with a signal in the middle of an import;
// CV_BROKEN_STORY_STREAM hands over a child story whose text stream fails every read.
// CV_SCRIPTED_IMPORT does what the input's first line says and then reports success, so that
// the processes of -j can be held and ended one file at a time: "wait" appends "waiting PID" to
// the file named by CV_SCRIPT_LOG after the child story and waits until the file named by
// CV_SCRIPT_RELEASE exists; "signal N" ends its process with signal N after the child story;
// "emit N" makes the child story N bytes long and then appends "emitted PID" to the log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/document_model.h"
#include "host/element.h"
#include "host/errors.h"
#include "host/format.h"
#include "host/reader.h"
#include "host/stream.h"
#include "host/value.h"

namespace {

constexpr char kText[] = "partial text\r";

class Utf8Attributes : public CVDCharacterAttributes {
 public:
  Utf8Attributes() : CVDCharacterAttributes(kCVElementCharacterAttributes) {}
  Value* GetEncoding() override {
    Value* value = nullptr;
    TextEncodingEnum encoding = kCVTextEncodingUtf8;
    ValueUtil::CreateValueTextEncodingEnum(encoding, value);
    return value;
  }
  Value* GetCodePage() override {
    Value* value = nullptr;
    CodePageEnum page = kCVCodePageUnicode;
    ValueUtil::CreateValueCodePageEnum(page, value);
    return value;
  }
};

// A text stream that can be positioned but fails every read.
class BrokenStream : public CVStream {
 public:
  int Read(void*, unsigned) override { return -1; }
  int Seek(long, CVSeekFromWhere) override { return 0; }
  long Tell() override { return 0; }
};

class TextStory : public CVDChildStory {
 public:
  // The text is kText, or `size` bytes of lines when `size` is given.
  explicit TextStory(unsigned long size = 0) : CVDChildStory(kCVElementChildStory) {
    if (size == 0) {
      bytes_.Write(kText, static_cast<unsigned>(std::strlen(kText)));
    } else {
      static const char kLine[] = "emitted text, line after line\r";
      for (unsigned long left = size; left > 0;) {
        const unsigned piece = left < sizeof kLine - 1 ? static_cast<unsigned>(left)
                                                       : static_cast<unsigned>(sizeof kLine - 1);
        bytes_.Write(kLine, piece);
        left -= piece;
      }
    }
#if defined(CV_BROKEN_STORY_STREAM)
    stream_ = new BrokenStream;
#else
    stream_ = CVStreamUtilRef::CreateMemoryStreamRead(&bytes_);
#endif
    Element* runs = new Element(kCVElementRunList);
    Element* run = new CVDCharacterRun(kCVElementCharacterRun);
    run->AddChild(new Utf8Attributes);
    runs->AddChild(run);
    AddChild(runs);
  }
  ~TextStory() override {
    delete stream_;
  }
  Value* GetTextStream() override {
    Value* value = nullptr;
    if (stream_ != nullptr) ValueUtil::CreateValueStream(stream_, value);
    return value;
  }

 private:
  CVMemXferBytes bytes_;
  CVStream* stream_ = nullptr;
};

class FailingReader : public CVReader {
 public:
  bool CanRead(CVStream*) override { return true; }
  void GetImportPrefs(CVStream*, CVPreferenceList*) override {}
  void Init(CVStream* stream, CVPreferenceList* list) override {
    CVReader::Init(stream, list);
    step_ = 0;
#if defined(CV_SCRIPTED_IMPORT)
    char head[64] = {};
    if (stream->Seek(0, kCVSeekFromStart) == 0) {
      const int got = stream->Read(head, sizeof head - 1);
      head[got > 0 ? got : 0] = '\0';
    }
    script_ = head;
#endif
  }
  Element* GetPublication() override {
    return new CVDPublication(kCVElementPublication);
  }
  Element* GetNextElement() override {
    switch (step_++) {
      case 0:
        return new CVDParentStory(kCVElementParentStory);
      case 1:
#if defined(CV_SCRIPTED_IMPORT)
        if (script_.rfind("emit ", 0) == 0)
          return new TextStory(std::strtoul(&script_[5], nullptr, 10));
#endif
        return new TextStory;
      default:
#if defined(CV_GROW_INPUT)
        if (const char* path = std::getenv("CV_GROW_FILE")) {
          if (std::FILE* file = std::fopen(path, "ab")) {
            std::fputs("one more line\r\n", file);
            std::fclose(file);
          }
        }
#if !defined(_WIN32)
        if (const char* path = std::getenv("CV_REWRITE_FILE")) {
          struct stat before;
          int fd = open(path, O_RDWR);
          if (fd >= 0 && fstat(fd, &before) == 0) {
            char first = 0;
            if (pread(fd, &first, 1, 0) == 1) {
              first = static_cast<char>(first ^ 0x20);
              if (pwrite(fd, &first, 1, 0) == 1) {
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                futimens(fd, times);
              }
            }
          }
          if (fd >= 0) close(fd);
        }
#endif
#elif defined(CV_STALL_IMPORT)
        for (;;)
          pause();
#elif defined(CV_SCRIPTED_IMPORT)
        if (script_.rfind("wait", 0) == 0) {
          Log("waiting");
          const char* release = std::getenv("CV_SCRIPT_RELEASE");
          while (release != nullptr && access(release, F_OK) != 0)
            usleep(2000);
        } else if (script_.rfind("signal ", 0) == 0) {
          kill(getpid(), std::atoi(&script_[7]));
          for (;;)
            pause();
        } else if (script_.rfind("emit ", 0) == 0) {
          Log("emitted");
        }
#else
        CVErrorUtils::CVSetGlobalErrorCode(4, 0);
#endif
        return nullptr;
    }
  }
  void GetSupportedFormats(Format** formats, unsigned short* count) override {
    *formats = nullptr;
    *count = 0;
  }

 private:
#if defined(CV_SCRIPTED_IMPORT)
  // Appends "WHAT PID" to the log in one write.
  static void Log(const char* what) {
    const char* path = std::getenv("CV_SCRIPT_LOG");
    if (path == nullptr) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    const std::string line = std::string(what) + " " + std::to_string(getpid()) + "\n";
    if (write(fd, line.data(), line.size()) < 0) {
      // The test sees the missing line.
    }
    close(fd);
  }
  std::string script_;
#endif
  int step_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) CVReader* GetReader() {
  return new FailingReader;
}
