// How cvhost writes an output file, against what the shell's `>` would do: which files it may
// replace and whose they stay, a file in a read-only directory, names of descriptors, links
// planted in sticky directories, the input as the output, signals and the file-size limit while
// a temporary file has a name, a failing fsync or close, and an input changed behind cvhost's
// back. Failures that a local file system never gives come from tests/tools/fault_injection.cc,
// loaded with LD_PRELOAD; the tests that need another user run only as root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <sys/xattr.h>
#endif

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/cvhost_process.h"

namespace cvtest {
namespace {

using ::testing::HasSubstr;

// The other spelling of `path` that the system takes for the same file: on Windows in capitals
// with backslashes, elsewhere through "." .
std::string OtherSpelling(const std::string& path) {
#ifdef _WIN32
  std::string other = path;
  for (char& c : other) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return other;
#else
  const std::size_t slash = path.rfind('/');
  return path.substr(0, slash) + "/./" + path.substr(slash + 1);
#endif
}

// These run on Windows too (under Wine for the MinGW build), whose stat has no inode numbers.
TEST(CvhostOutputFile, TheInputByAnyNameIsRefusedAsTheOutput) {
  TemporaryDirectory directory;
  const std::string input = directory.File("in.txt");
  const std::string content = "Some text\r\nto import\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool appendStandardOutput;  // standard output is `>> in.txt`
  };
  const std::vector<Case> cases = {
      {"-o FILE", {"import", input, "-o", input}, false},
      {"-o FILE spelt otherwise", {"import", input, "-o", OtherSpelling(input)}, false},
      {"FILE spelt otherwise, -o FILE", {"import", OtherSpelling(input), "-o", input}, false},
      {">> FILE", {"import", input}, true},
      {"twice, >> FILE", {"import", input, input}, true},
      {"as trace, -o FILE", {"import", input, "--format", "trace", "-o", input}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(input, content);
    RunOptions options;
    if (c.appendStandardOutput) options.appendingDescriptors[1] = input;
    RunResult result = RunCvhost(c.arguments, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("is also the output"));
    EXPECT_EQ(ReadFile(input), content);
  }
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"in.txt"});
}

TEST(CvhostOutputFile, NamesThatDifferInCaseAreOneOutputWhereTheSystemIgnoresCase) {
  TemporaryDirectory directory;
  WriteFile(directory.File("probe"), "");
  if (!FileExists(directory.File("PROBE"))) GTEST_SKIP() << "this file system heeds case";
  for (const char* folder : {"a", "b", "out"}) {
    ASSERT_TRUE(std::filesystem::create_directory(directory.File(folder)));
  }
  const std::string content = "Some text\r\n";
  WriteFile(directory.File("a/Name.txt"), content);
  WriteFile(directory.File("b/name.txt"), content);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"--output-dir",
       {"import", directory.File("a/Name.txt"), directory.File("b/name.txt"), "--output-dir",
        directory.File("out")}},
      {"--in-place", {"import", "-i", directory.File("a/Name.txt"), directory.File("a/NAME.TXT")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = RunCvhost(c.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("are one file"));
    EXPECT_EQ(ReadFile(directory.File("a/Name.txt")), content);
    EXPECT_TRUE(std::filesystem::is_empty(directory.File("out")));
  }
}

#ifndef _WIN32

constexpr uid_t kNobody = 65534;
const std::string kCrlfText = "First line.\nSecond line.\n\nNew paragraph.\n";

std::string FakeModule(const std::string& name) {
  return std::string(CV_FAKE_MODULE_DIR) + "/" + name + ".cvrd";
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  std::string result = resolved != nullptr ? resolved : path;
  std::free(resolved);
  return result;
}

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

TEST(CvhostOutputFile, ReplacesOnlyWhatTheUserMayWriteAndKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own files as two users";
  struct Case {
    const char* name;
    uid_t owner;     // of the existing file
    gid_t group;     // of the existing file
    mode_t mode;     // of the existing file
    bool asNobody;   // cvhost runs as nobody rather than root
    bool written;    // the file gets the output (else status 2, "Permission denied")
    bool sameInode;  // written in place rather than replaced by a new file
    mode_t after;    // its mode afterwards (0: unchanged)
  };
  const std::vector<Case> cases = {
      // Nobody cannot write root's files, whatever the directory allows.
      {"root 0600, nobody", 0, 0, 0600, true, false, false, 0},
      {"root 0644, nobody", 0, 0, 0644, true, false, false, 0},
      // Nor a file of its own without write permission, as `>` cannot.
      {"nobody 0444, nobody", kNobody, kNobody, 0444, true, false, false, 0},
      // A file nobody may write but whose owner nobody cannot keep: written in place.
      {"root 0666, nobody", 0, 0, 0666, true, true, true, 0},
      // ... nor its group, one nobody does not belong to.
      {"nobody:root 0664, nobody", kNobody, 0, 0664, true, true, true, 0},
      {"nobody 0644, nobody", kNobody, kNobody, 0644, true, true, false, 0},
      // A write by `>` takes the set-user-ID bit away from a file its owner writes.
      {"nobody 04755, nobody", kNobody, kNobody, 04755, true, true, false, 0755},
      // Root replaces the file and gives it back to its owner and its group.
      {"nobody 0640, root", kNobody, kNobody, 0640, false, true, false, 0},
      {"nobody:root 0640, root", kNobody, 0, 0640, false, true, false, 0},
      {"root:nogroup 0640, root", 0, kNobody, 0640, false, true, false, 0},
      {"nobody 0444, root", kNobody, kNobody, 0444, false, true, false, 0},
      {"nobody 04755, root", kNobody, kNobody, 04755, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
    std::string path = directory.File("out.txt");
    WriteFile(path, "old content\n");
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const struct stat before = StatOf(path);
    RunOptions options;
    options.unprivileged = c.asNobody;
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path}, options);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.after != 0 && c.written ? c.after : c.mode);
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
    if (!c.written) {
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_THAT(result.err, HasSubstr("cannot write '" + path + "': Permission denied"));
      EXPECT_EQ(ReadFile(path), "old content\n");
      continue;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(path), kCrlfText);
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
  }
}

TEST(CvhostOutputFile, AFileInAReadOnlyDirectoryIsWrittenInPlace) {
  // Root may add files to any directory; the test runs cvhost as nobody when it is root.
  TemporaryDirectory directory;
  std::string folder = directory.File("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string writable = folder + "/writable.txt";
  std::string locked = folder + "/locked.txt";
  WriteFile(writable, "old content\n");
  WriteFile(locked, "old content\n");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  if (geteuid() == 0) {
    for (const std::string& path : {folder, writable, locked})
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  RunOptions options;
  options.unprivileged = true;
  options.environment["TMPDIR"] = directory.Path();  // where the scratch file goes
  ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
  const ino_t inode = StatOf(writable).st_ino;

  // A failed import leaves the old content.
  RunResult failed = RunCvhost(
      {"import", SamplePath("crlf.txt"), "-o", writable, "--module", FakeModule("failing_reader")},
      options);
  EXPECT_EQ(failed.exitStatus, 4);
  EXPECT_EQ(ReadFile(writable), "old content\n");

  RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", writable}, options);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(writable), kCrlfText);
  EXPECT_EQ(StatOf(writable).st_ino, inode);

  // A longer old content is cut to the new one.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  WriteFile(writable, std::string(10000, 'x'));
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  RunResult shorter = RunCvhost({"import", SamplePath("crlf.txt"), "-o", writable}, options);
  EXPECT_EQ(shorter.exitStatus, 0) << shorter.err;
  EXPECT_EQ(ReadFile(writable), kCrlfText);

  RunResult refused = RunCvhost({"import", SamplePath("crlf.txt"), "-o", locked}, options);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_THAT(refused.err, HasSubstr("Permission denied"));
  EXPECT_EQ(ReadFile(locked), "old content\n");

  // A new file cannot be made there at all.
  RunResult fresh =
      RunCvhost({"import", SamplePath("crlf.txt"), "-o", folder + "/new.txt"}, options);
  EXPECT_EQ(fresh.exitStatus, 2);
  EXPECT_THAT(fresh.err, HasSubstr("Permission denied"));
  EXPECT_THAT(directory.Entries(), ::testing::UnorderedElementsAre("read-only"));
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

TEST(CvhostOutputFile, DescriptorNamesAreWrittenThroughTheirDescriptors) {
  TemporaryDirectory directory;
  std::string log = directory.File("log.txt");
  struct Case {
    std::string name;
    bool pipe;  // descriptor 63 is a pipe (a process substitution); else 60 appends to log
    int exitStatus;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/dev/fd/63", true, 0, ""},
      {"/proc/self/fd/63", true, 0, ""},
      {"/dev/fd/60", false, 0, ""},
      {"/proc/self/fd/60", false, 0, ""},
      {"/dev/fd/59", false, 2, "cannot write '/dev/fd/59': Bad file descriptor"},
      {"/dev/fd/0", false, 2, "descriptor 0 is open for reading only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(log, "earlier line\n");
    RunOptions options;
    if (c.pipe) {
      options.pipeDescriptor = 63;
    } else {
      options.appendingDescriptors[60] = log;
    }
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", c.name}, options);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    if (c.exitStatus != 0) {
      EXPECT_THAT(result.err, HasSubstr(c.error));
      EXPECT_EQ(ReadFile(log), "earlier line\n");
    } else if (c.pipe) {
      EXPECT_EQ(result.pipe, kCrlfText);
    } else {
      // Appended, as `>>` opened it: the earlier line stays.
      EXPECT_EQ(ReadFile(log), "earlier line\n" + kCrlfText);
    }
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{"log.txt"});
}

TEST(CvhostOutputFile, ALinkPlantedInAStickyDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own links as another user";
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"sticky, world-writable, another's link", 01777, 0, kNobody, false},
      {"sticky, world-writable, own link", 01777, 0, 0, true},
      {"sticky, world-writable, the directory owner's link", 01777, kNobody, kNobody, true},
      {"not sticky", 0777, 0, kNobody, true},
      {"sticky, not world-writable", 01775, 0, kNobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    std::string secret = directory.File("secret.txt");
    WriteFile(secret, "root's secret\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    std::string shared = directory.File("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, c.directoryOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
    std::string link = shared + "/out.txt";
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    // A planted link to the directory that holds the file, as a component of the name.
    std::string folder = shared + "/folder";
    ASSERT_EQ(symlink(directory.Path().c_str(), folder.c_str()), 0);
    ASSERT_EQ(lchown(folder.c_str(), c.linkOwner, c.linkOwner), 0);
    // Reached directly, through a link of root's that points at the planted one, and through
    // the planted directory.
    std::string chained = directory.File("chained");
    ASSERT_EQ(symlink(link.c_str(), chained.c_str()), 0);
    const std::vector<std::pair<std::string, std::string>> names = {
        {link, link}, {chained, link}, {folder + "/secret.txt", folder}};
    for (const auto& [name, planted] : names) {
      SCOPED_TRACE(name);
      for (const char* how : {"-o", "-i"}) {
        SCOPED_TRACE(how);
        WriteFile(secret, "root's secret\r\n");
        std::vector<std::string> arguments = {"import", SamplePath("crlf.txt"), "-o", name};
        if (std::string(how) == "-i") arguments = {"import", "-i", name, "--force"};
        RunResult result = RunCvhost(arguments);
        EXPECT_TRUE(S_ISLNK(StatOf(planted).st_mode));
        if (c.followed) {
          EXPECT_EQ(result.exitStatus, 0) << result.err;
          EXPECT_EQ(ReadFile(secret), std::string(how) == "-o" ? kCrlfText : "root's secret\n");
          continue;
        }
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_THAT(result.err, HasSubstr("'" + planted +
                                          "' is a symbolic link in a sticky "
                                          "world-writable directory"));
        EXPECT_THAT(result.err, HasSubstr("not followed"));
        EXPECT_EQ(ReadFile(secret), "root's secret\r\n");
      }
    }
  }
}

TEST(CvhostOutputFile, TheInputIsRefusedAsTheOutputBeforeAnythingIsWritten) {
  TemporaryDirectory directory;
  std::string input = directory.File("in.txt");
  std::string link = directory.File("link.txt");
  const std::string content = "Some text\r\nto import\r\n";
  ASSERT_EQ(symlink("in.txt", link.c_str()), 0);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool appendStandardOutput;  // standard output is `>> in.txt`
    bool appendDescriptor;      // descriptor 60 is `>> in.txt`
    bool standardInput;         // standard input is `< in.txt`
  };
  const std::vector<Case> cases = {
      {"-o FILE", {"import", input, "-o", input}, false, false, false},
      {"-o a link to it", {"import", input, "-o", link}, false, false, false},
      {"input by a link", {"import", link, "-o", input}, false, false, false},
      {">> FILE", {"import", input}, true, false, false},
      {"-o /dev/stdout, >> FILE", {"import", input, "-o", "/dev/stdout"}, true, false, false},
      {"-o /dev/fd/60, 60>> FILE", {"import", input, "-o", "/dev/fd/60"}, false, true, false},
      {"standard input and -o FILE", {"import", "-", "-o", input}, false, false, true},
      {"standard input, >> FILE", {"import", "-"}, true, false, true},
      {"twice, -o FILE", {"import", input, input, "-o", input}, false, false, false},
      {"in import processes, >> FILE", {"import", input, input, "-j", "2"}, true, false, false},
      {"in import processes, -o FILE",
       {"import", input, input, "-j", "2", "-o", input},
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(input, content);
    RunOptions options;
    if (c.appendStandardOutput) options.appendingDescriptors[1] = input;
    if (c.appendDescriptor) options.appendingDescriptors[60] = input;
    if (c.standardInput) options.stdinFile = input;
    RunResult result = RunCvhost(c.arguments, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("is also the output"));
    EXPECT_EQ(ReadFile(input), content);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_THAT(directory.Entries(), ::testing::UnorderedElementsAre("in.txt", "link.txt"));
  // A copy of the input is another file.
  std::string copy = directory.File("copy.txt");
  WriteFile(copy, content);
  RunResult other = RunCvhost({"import", input, "-o", copy});
  EXPECT_EQ(other.exitStatus, 0) << other.err;
  EXPECT_EQ(ReadFile(copy), "Some text\nto import\n");
}

// A folder that only nobody could write, made read-only, with `file` in it holding `content`;
// cvhost runs as nobody there (when the tests run as root) with its scratch files in `scratch`.
struct ReadOnlyFolder {
  ReadOnlyFolder(const TemporaryDirectory& directory, const std::string& content)
      : folder(directory.File("read-only")), file(folder + "/file.txt") {
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFile(file, content);
    if (geteuid() == 0) {
      EXPECT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
      EXPECT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_EQ(chmod(directory.Path().c_str(), 0777), 0);
    options.unprivileged = true;
    options.environment["TMPDIR"] = directory.Path();
  }
  ~ReadOnlyFolder() { chmod(folder.c_str(), 0755); }
  std::string folder, file;
  RunOptions options;
};

TEST(CvhostOutputFile, TheInputIsRefusedAsTheOutputWhereTheFileIsWrittenInPlace) {
  const std::string content = "Some text\r\nto import\r\n";
  for (const char* route :
       {"a second name", "a read-only directory", "an owner not kept", "a deleted file"}) {
    SCOPED_TRACE(route);
    TemporaryDirectory directory;
    std::string input = directory.File("in.txt");
    RunOptions options;
    std::optional<ReadOnlyFolder> readOnly;
    int held = -1;
    if (std::string(route) == "a deleted file") {
      // Named only by this process's descriptor, which cvhost reaches through /proc.
      WriteFile(input, content);
      held = open(input.c_str(), O_RDONLY);
      ASSERT_GE(held, 0);
      ASSERT_EQ(unlink(input.c_str()), 0);
      input = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(held);
    } else if (std::string(route) == "a second name") {
      WriteFile(input, content);
      ASSERT_EQ(link(input.c_str(), directory.File("other.txt").c_str()), 0);
    } else if (std::string(route) == "a read-only directory") {
      readOnly.emplace(directory, content);
      input = readOnly->file;
      options = readOnly->options;
    } else {
      if (geteuid() != 0) continue;  // needs a file of root's that nobody may write
      WriteFile(input, content);
      ASSERT_EQ(chmod(input.c_str(), 0666), 0);
      ASSERT_EQ(chmod(directory.Path().c_str(), 0777), 0);
      options.unprivileged = true;
    }
    RunResult result = RunCvhost({"import", input, "-o", input}, options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("is also the output"));
    EXPECT_EQ(ReadFile(input), content);
    if (held >= 0) close(held);
  }
}

// What a file has besides its content stays with it, as `>` keeps it by writing the file itself:
// its other names (hard links), its ACL, its extended attributes; and it gets none it did not
// have (a default ACL of its directory).
TEST(CvhostOutputFile, AFileKeepsItsOtherNamesItsAclAndItsAttributes) {
  // An access ACL with an entry for nobody, in the kernel's form.
  auto acl = [](unsigned short otherPermissions) {
    struct Entry {
      std::uint16_t tag, permissions;
      std::uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFFu},
                             {0x02, 6, kNobody},
                             {0x04, 4, 0xFFFFFFFFu},
                             {0x10, 6, 0xFFFFFFFFu},
                             {0x20, otherPermissions, 0xFFFFFFFFu}};
    std::string bytes("\x02\x00\x00\x00", 4);
    bytes.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return bytes;
  };
  auto attribute = [](const std::string& path, const char* name) -> std::optional<std::string> {
    char value[1024];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    if (size < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(size));
  };
  struct Case {
    const char* name;
    const char* attribute;  // set on the file before (null: none)
    std::string value;
    const char* directoryAcl;  // a default ACL set on the directory before (null: none)
    bool hardLink;
  };
  const std::vector<Case> cases = {
      {"a second name", nullptr, "", nullptr, true},
      {"a user attribute", "user.cvhost.note", "kept", nullptr, false},
      {"an ACL", "system.posix_acl_access", acl(4), nullptr, false},
      {"an ACL and a second name", "system.posix_acl_access", acl(0), nullptr, true},
      {"no ACL in a directory with a default one", nullptr, "", "system.posix_acl_default", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    const std::string path = directory.File("out.txt");
    const std::string other = directory.File("other.txt");
    if (c.directoryAcl != nullptr) {
      const std::string value = acl(4);
      if (setxattr(directory.Path().c_str(), c.directoryAcl, value.data(), value.size(), 0) != 0) {
        std::printf("skipped (%s): %s\n", c.name, std::strerror(errno));
        continue;
      }
    }
    WriteFile(path, "old content\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The file made in that directory has the default ACL; the old file is without it.
    if (c.directoryAcl != nullptr) removexattr(path.c_str(), "system.posix_acl_access");
    if (c.attribute != nullptr &&
        setxattr(path.c_str(), c.attribute, c.value.data(), c.value.size(), 0) != 0) {
      std::printf("skipped (%s): %s\n", c.name, std::strerror(errno));
      continue;
    }
    if (c.hardLink) {
      ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    }
    const struct stat before = StatOf(path);
    const std::optional<std::string> aclBefore = attribute(path, "system.posix_acl_access");
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(path), kCrlfText);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), aclBefore);
    if (c.attribute != nullptr) {
      EXPECT_EQ(attribute(path, c.attribute), c.value);
    }
    if (c.hardLink) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(ReadFile(other), kCrlfText);
    }
    EXPECT_EQ(directory.Entries().size(), c.hardLink ? 2u : 1u);
  }
}

// Written in place, the old content is the only copy until the new one is written over it: a
// full disk is found before it is touched (the room is reserved first), and a signal waits for
// the copy to end.
TEST(CvhostOutputFile, AFileWrittenInPlaceIsNeverLeftHalfWritten) {
  std::string text;
  while (text.size() < 600000)
    text += "a line of text to be copied into the file in place\r\n";
  std::string converted;
  for (char c : text) {
    if (c != '\r') converted += c;
  }
  TemporaryDirectory inputs;
  const std::string input = inputs.File("in.txt");
  WriteFile(input, text);
  for (const char* route : {"a second name", "a read-only directory", "replaced"}) {
    SCOPED_TRACE(route);
    TemporaryDirectory directory;
    std::string path = directory.File("out.txt");
    std::string folder = directory.Path();
    RunOptions extra;
    std::optional<ReadOnlyFolder> readOnly;
    if (std::string(route) == "a read-only directory") {
      readOnly.emplace(directory, "old content\n");
      path = readOnly->file;
      folder = readOnly->folder;
      extra = readOnly->options;
    } else {
      WriteFile(path, "old content\n");
      if (std::string(route) == "a second name") {
        ASSERT_EQ(link(path.c_str(), directory.File("other.txt").c_str()), 0);
      }
    }
    const std::vector<std::string> entries = directory.Entries();
    // A disk with room for 100,000 bytes of each file in that folder.
    RunOptions full =
        Faults({{"CV_FAULT_FULL_UNDER", RealPath(folder)}, {"CV_FAULT_FULL_SIZE", "100000"}});
    full.unprivileged = extra.unprivileged;
    full.environment.insert(extra.environment.begin(), extra.environment.end());
    RunResult refused = RunCvhost({"import", input, "-o", path}, full);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_THAT(refused.err, HasSubstr("cannot write '" + path + "': No space left on device"));
    const std::string left = ReadFile(path);
    EXPECT_TRUE(left == "old content\n") << left.size() << " bytes";
    EXPECT_EQ(directory.Entries(), entries);
    if (std::string(route) == "replaced") continue;
    // Each write to the file takes 100 ms; the termination comes with the first.
    RunOptions slow = Faults({{"CV_FAULT_SLOW_UNDER", RealPath(folder)}});
    slow.unprivileged = extra.unprivileged;
    slow.environment.insert(extra.environment.begin(), extra.environment.end());
    slow.signalOnStderr = SIGTERM;
    // Only the slow write's own line: a build that says something else first (a coverage
    // build's profile runtime, say) must not have the signal come before the copy.
    slow.signalOnStderrText = "fault injection: slow write";
    RunResult signalled = RunCvhost({"import", input, "-o", path}, slow);
    EXPECT_EQ(signalled.signal, SIGTERM) << signalled.err;
    const std::string written = ReadFile(path);
    EXPECT_TRUE(written == converted) << written.size() << " bytes of " << converted.size();
  }
}

TEST(CvhostOutputFile, WithoutProcTheTemporaryFileIsMadeWithAName) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing" : "new");
    TemporaryDirectory directory;
    const std::string path = directory.File("out.txt");
    if (existing) WriteFile(path, "old content\n");
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path},
                                 Faults({{"CV_FAULT_NO_PROC", "1"}}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(path), kCrlfText);
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
  }
}

// Two outputs that are one file, or an output that is another input, are refused before anything
// is imported: otherwise the first output is lost, or an input replaced before it is read.
TEST(CvhostOutputFile, TwoOutputsThatAreOneFileAreRefusedBeforeAnyImport) {
  struct Case {
    const char* name;
    std::function<void(const std::string& out, const std::string& inputs)> plant;
    bool inPlace;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a link to another output's name",
       [](const std::string& out, const std::string&) {
         ASSERT_EQ(symlink("a.txt", (out + "/b.txt").c_str()), 0);
       },
       false, "are one file"},
      {"a link to another output",
       [](const std::string& out, const std::string&) {
         WriteFile(out + "/a.txt", "old a\n");
         ASSERT_EQ(symlink((out + "/a.txt").c_str(), (out + "/b.txt").c_str()), 0);
       },
       false, "are one file"},
      {"a hard link",
       [](const std::string& out, const std::string&) {
         WriteFile(out + "/a.txt", "old a\n");
         ASSERT_EQ(link((out + "/a.txt").c_str(), (out + "/b.txt").c_str()), 0);
       },
       false, "are one file"},
      {"an output that links to another input",
       [](const std::string& out, const std::string& inputs) {
         ASSERT_EQ(symlink((inputs + "/b.txt").c_str(), (out + "/a.txt").c_str()), 0);
       },
       false, "is the input"},
      {"one file twice in place",
       [](const std::string&, const std::string& inputs) {
         std::remove((inputs + "/b.txt").c_str());
         ASSERT_EQ(link((inputs + "/a.txt").c_str(), (inputs + "/b.txt").c_str()), 0);
       },
       true, "are one file"},
  };
  const std::string content = "Some text\r\n";
  for (const Case& c : cases) {
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(std::string(c.name) + ", -j " + jobs);
      TemporaryDirectory inputs;
      TemporaryDirectory out;
      WriteFile(inputs.File("a.txt"), content);
      WriteFile(inputs.File("b.txt"), content);
      c.plant(out.Path(), inputs.Path());
      std::map<std::string, std::string> before;
      for (const TemporaryDirectory* folder : {&inputs, &out}) {
        for (const std::string& name : folder->Entries())
          before[folder->File(name)] = ReadFile(folder->File(name));
      }
      std::vector<std::string> arguments = {"import", inputs.File("a.txt"), inputs.File("b.txt"),
                                            "-j", jobs};
      if (c.inPlace) {
        arguments.push_back("-i");
      } else {
        arguments.insert(arguments.end(), {"--output-dir", out.Path()});
      }
      RunResult result = RunCvhost(arguments);
      EXPECT_EQ(result.exitStatus, 2);
      EXPECT_THAT(result.err, HasSubstr(c.message));
      EXPECT_THAT(result.err, HasSubstr(c.inPlace ? "nothing converted" : "nothing imported"));
      std::map<std::string, std::string> after;
      for (const TemporaryDirectory* folder : {&inputs, &out}) {
        for (const std::string& name : folder->Entries())
          after[folder->File(name)] = ReadFile(folder->File(name));
      }
      EXPECT_EQ(after, before);
    }
  }
}

TEST(CvhostOutputFile, TheOutputDirectoryIsMadeWhenItsParentIsThere) {
  TemporaryDirectory directory;
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    const std::string out = directory.File(std::string("out") + jobs);
    RunResult result = RunCvhost({"import", "-j", jobs, "--output-dir", out, SamplePath("crlf.txt"),
                                  SamplePath("utf8-bom.txt")});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(out + "/crlf.txt"), kCrlfText);
    EXPECT_TRUE(FileExists(out + "/utf8-bom.txt"));
  }
  const std::string deeper = directory.File("missing/out");
  RunResult refused = RunCvhost({"import", "--output-dir", deeper, SamplePath("crlf.txt")});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_THAT(refused.err, HasSubstr("cannot make the output directory '" + deeper +
                                     "': No such file or directory"));
  EXPECT_FALSE(FileExists(directory.File("missing")));
}

TEST(CvhostInPlace, EachFileIsConvertedKeepingWhatItHas) {
  const std::string content = "First line.\r\nSecond line.\r\n\r\nNew paragraph.\r\n";
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    TemporaryDirectory directory;
    const std::vector<std::string> names = {"one.txt", "two.txt", "three.txt"};
    std::vector<ino_t> inodes;
    for (const std::string& name : names) {
      WriteFile(directory.File(name), content);
      ASSERT_EQ(chmod(directory.File(name).c_str(), 0640), 0);
      if (geteuid() == 0) {
        ASSERT_EQ(chown(directory.File(name).c_str(), kNobody, 0), 0);
      }
    }
    // A link names the third, which is converted; the link stays.
    ASSERT_EQ(symlink("three.txt", directory.File("link.txt").c_str()), 0);
    RunResult result = RunCvhost({"import", "--in-place", "-j", jobs, directory.File("one.txt"),
                                  directory.File("two.txt"), directory.File("link.txt")});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFile(directory.File(name)), kCrlfText);
      const struct stat info = StatOf(directory.File(name));
      EXPECT_EQ(info.st_mode & 07777, 0640u);
      if (geteuid() == 0) {
        EXPECT_EQ(info.st_uid, kNobody);
        EXPECT_EQ(info.st_gid, 0u);
      }
    }
    EXPECT_TRUE(S_ISLNK(StatOf(directory.File("link.txt")).st_mode));
    EXPECT_EQ(directory.Entries().size(), 4u);
  }
  // In a read-only directory the file is written in place, as the same file.
  TemporaryDirectory directory;
  ReadOnlyFolder readOnly(directory, content);
  const ino_t inode = StatOf(readOnly.file).st_ino;
  RunResult inPlace = RunCvhost({"import", "-i", readOnly.file}, readOnly.options);
  EXPECT_EQ(inPlace.exitStatus, 0) << inPlace.err;
  EXPECT_EQ(ReadFile(readOnly.file), kCrlfText);
  EXPECT_EQ(StatOf(readOnly.file).st_ino, inode);
}

TEST(CvhostInPlace, AFileWhoseImportFailsIsLeftByteForByte) {
  TemporaryDirectory directory;
  const std::string good = directory.File("good.txt");
  const std::string binary = directory.File("binary.bin");
  const std::string illFormed = directory.File("ill-formed.txt");
  const std::string crlf = "text\r\n";
  const std::string bytes = ReadFile(SamplePath("binary.bin"));
  const std::string broken = "caf\xc3\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string goodAfter;
  };
  const std::vector<Case> cases = {
      {"not text, beside a good file", {"import", "-i", good, binary}, 3, "text\n"},
      {"ill-formed under --strict",
       {"import", "-i", illFormed, good, "--charset", "utf-8", "--strict"},
       5,
       "text\n"},
      {"a reader that fails",
       {"import", "-i", good, "--module", FakeModule("failing_reader")},
       4,
       crlf},
      {"a file that is not there",
       {"import", "-i", directory.File("missing.txt"), good},
       2,
       "text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(good, crlf);
    WriteFile(binary, bytes);
    WriteFile(illFormed, broken);
    RunResult result = RunCvhost(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(ReadFile(good), c.goodAfter);
    EXPECT_EQ(ReadFile(binary), bytes);
    EXPECT_EQ(ReadFile(illFormed), broken);
    EXPECT_THAT(directory.Entries(),
                ::testing::UnorderedElementsAre("good.txt", "binary.bin", "ill-formed.txt"));
  }
}

TEST(CvhostInPlace, WhatCannotBeConvertedInPlaceIsRefused) {
  TemporaryDirectory directory;
  const std::string text = directory.File("text.txt");
  WriteFile(text, "text\r\n");
  const std::string fifo = directory.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"import", "-i", text, "-o", directory.File("x")}, 1, "cannot be combined with -o"},
      {{"import", "-i", text, "--output-dir", directory.File("d")}, 1, "--output-dir"},
      {{"import", "-i", "-"}, 1, "standard input cannot be converted in place"},
      {{"import", "-i", text, "--format", "trace"}, 1, "--format text only"},
      {{"import", "-i", "/dev/null"}, 2, "it is no regular file"},
      {{"import", "-i", fifo}, 2, "it is no regular file"},
      {{"import", "-i", "/dev/fd/0"}, 2, "it names a descriptor"},
      {{"import", "-i", directory.Path()}, 2, "Is a directory"},
      {{"import", "-i", directory.File("missing.txt")}, 2, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunResult result = RunCvhost(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(ReadFile(text), "text\r\n");
  }
  EXPECT_THAT(directory.Entries(), ::testing::UnorderedElementsAre("text.txt", "fifo"));
}

TEST(CvhostText, AMissingIcuIsNamedWithTheFileErrorStatus) {
  RunOptions noIcu = Faults({{"CV_FAULT_NO_LIBRARY", "libicuuc"}});
  RunResult result =
      RunCvhost({"import", SamplePath("ansi.txt"), "--charset", "ASMOTransp"}, noIcu);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("it is decoded by ICU, whose common library libicuuc.so."));
  EXPECT_THAT(result.err, HasSubstr("cannot open shared object file"));
  EXPECT_THAT(result.err, HasSubstr("ICU is a run-time dependency of cvhost"));
  EXPECT_EQ(result.out, "");
  // Code pages that another converter decodes do not need it, the multi-byte ones neither.
  RunResult other = RunCvhost({"import", SamplePath("ansi.txt")}, noIcu);
  EXPECT_EQ(other.exitStatus, 0) << other.err;
  EXPECT_EQ(other.out, RunCvhost({"import", SamplePath("ansi.txt")}).out);
  const std::vector<std::string> shiftJis = {"import", SamplePath("shift-jis.txt"), "--charset",
                                             "shift_jis"};
  RunResult multiByte = RunCvhost(shiftJis, noIcu);
  EXPECT_EQ(multiByte.exitStatus, 0) << multiByte.err;
  EXPECT_EQ(multiByte.out, RunCvhost(shiftJis).out);
}

TEST(CvhostOutputFile, ANamedTemporaryFileIsRemovedOnEverySignalThatEndsCvhost) {
  TemporaryDirectory inputs;
  std::string input = WriteLargeText(inputs.File("large.txt"));
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,  SIGUSR1,
                              SIGUSR2, SIGALRM,   SIGPIPE, SIGXCPU,  SIGXFSZ,
                              SIGPROF, SIGVTALRM, SIGABRT, SIGRTMIN, SIGRTMAX - 1};
  // (SIGRTMAX itself is valgrind's own, which a test under memcheck cannot send.)
  for (int signal : signals) {
    SCOPED_TRACE(signal);
    TemporaryDirectory directory;
    RunOptions options = Faults({{"CV_FAULT_NO_TMPFILE", "1"}});
    options.terminalStderr = true;    // the bar shows that the import has begun
    options.signalOnStderr = signal;  // ... and the signal comes then
    std::vector<std::string> during;
    options.beforeSignal = [&] { during = directory.Entries(); };
    RunResult result = RunCvhost({"import", input, "-o", directory.File("out.txt"), "--module",
                                  FakeModule("stalling_reader")},
                                 options);
    EXPECT_EQ(result.signal, signal) << result.err;
    // The temporary file had a name while the import ran ...
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(StartsWith(during[0], ".cvh")) << during[0];
    // ... and is gone.
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{});
  }
}

TEST(CvhostOutputFile, ASignalIgnoredAtTheStartStaysIgnored) {
  // As under nohup: the hang-up is discarded, and the termination after it ends cvhost (a
  // pending hang-up would have been delivered first, having the lower number).
  TemporaryDirectory inputs;
  std::string input = WriteLargeText(inputs.File("large.txt"));
  TemporaryDirectory directory;
  RunOptions options = Faults({{"CV_FAULT_NO_TMPFILE", "1"}});
  options.terminalStderr = true;
  options.ignoredSignals = {SIGHUP};
  options.signalOnStderr = SIGHUP;
  options.thenSignal = SIGTERM;
  RunResult result = RunCvhost(
      {"import", input, "-o", directory.File("out.txt"), "--module", FakeModule("stalling_reader")},
      options);
  EXPECT_EQ(result.signal, SIGTERM) << result.err;
  EXPECT_EQ(directory.Entries(), std::vector<std::string>{});
}

TEST(CvhostOutputFile, TheFileSizeLimitIsReportedAndLeavesNothing) {
  // A coverage build's cvhost writes its profile at exit, beyond any small limit, and the
  // kernel ends it for that write; the limit is then not cvhost's to report.
  if (std::getenv("LLVM_PROFILE_FILE") != nullptr) {
    GTEST_SKIP() << "a coverage build writes its profile beyond the limit at exit";
  }
  TemporaryDirectory directory;
  std::string input = directory.File("in.txt");
  std::string line = "a line of text, repeated\r\n";
  std::string bytes;
  while (bytes.size() < 100000)
    bytes += line;
  WriteFile(input, bytes);
  struct Case {
    const char* name;
    bool unnamedFiles;  // the file system has unnamed temporary files
    bool standardOutput;
  };
  const std::vector<Case> cases = {
      {"unnamed temporary file", true, false},
      {"named temporary file", false, false},
      {"standard output, a file", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory output;
    RunOptions options = c.unnamedFiles ? RunOptions{} : Faults({{"CV_FAULT_NO_TMPFILE", "1"}});
    options.fileSizeLimit = 8192;
    std::vector<std::string> arguments = {"import", input};
    if (c.standardOutput) {
      options.stdoutFile = output.File("out.txt");
    } else {
      arguments.insert(arguments.end(), {"-o", output.File("out.txt")});
    }
    RunResult result = RunCvhost(arguments, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("File too large"));
    EXPECT_THAT(result.err, HasSubstr("ulimit -f"));
    if (!c.standardOutput) {
      EXPECT_EQ(output.Entries(), std::vector<std::string>{});
    }
  }
  // The copy of standard input meets the limit too.
  RunOptions piped;
  piped.fileSizeLimit = 8192;
  piped.stdinBytes = bytes;
  RunResult copy = RunCvhost({"import", "-", "-o", "/dev/null"}, piped);
  EXPECT_EQ(copy.exitStatus, 2);
  EXPECT_THAT(copy.err, HasSubstr("a temporary copy of standard input: File too large"));
}

TEST(CvhostOutputFile, AFailedFsyncOrCloseLeavesTheOldFile) {
  struct Case {
    const char* fault;
    bool unnamedFiles;
    bool existing;
  };
  std::vector<Case> cases;
  for (const char* fault : {"CV_FAULT_FSYNC_UNDER", "CV_FAULT_CLOSE_UNDER"}) {
    for (bool unnamed : {true, false}) {
      for (bool existing : {true, false})
        cases.push_back({fault, unnamed, existing});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.unnamedFiles ? " unnamed" : " named") +
                 (c.existing ? " existing" : " new"));
    TemporaryDirectory directory;
    std::string path = directory.File("out.txt");
    if (c.existing) WriteFile(path, "old content\n");
    std::map<std::string, std::optional<std::string>> variables = {
        {c.fault, RealPath(directory.Path())}};
    if (!c.unnamedFiles) variables["CV_FAULT_NO_TMPFILE"] = "1";
    RunResult result = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path}, Faults(variables));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("cannot write '" + path + "': Input/output error"));
    if (c.existing) {
      EXPECT_EQ(ReadFile(path), "old content\n");
      EXPECT_EQ(directory.Entries(), std::vector<std::string>{"out.txt"});
    } else {
      EXPECT_EQ(directory.Entries(), std::vector<std::string>{});
    }
  }
  // Written in place, the file has lost its old content when the close fails; the failure is
  // still reported.
  TemporaryDirectory directory;
  std::string folder = directory.File("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string path = folder + "/out.txt";
  WriteFile(path, "old content\n");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  RunOptions options = Faults({{"CV_FAULT_CLOSE_UNDER", RealPath(folder)}});
  options.unprivileged = true;
  RunResult inPlace = RunCvhost({"import", SamplePath("crlf.txt"), "-o", path}, options);
  EXPECT_EQ(inPlace.exitStatus, 2);
  EXPECT_THAT(inPlace.err, HasSubstr("Input/output error"));
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

TEST(CvhostInput, AFileRewrittenWithItsModificationTimeSetBackIsNotImported) {
  TemporaryDirectory directory;
  std::string input = directory.File("in.txt");
  WriteFile(input, "text at the start\r\n");
  RunOptions options;
  options.environment["CV_REWRITE_FILE"] = input;
  const struct stat before = StatOf(input);
  std::string output = directory.File("out.txt");
  RunResult result =
      RunCvhost({"import", input, "-o", output, "--module", FakeModule("growing_reader")}, options);
  const struct stat after = StatOf(input);
  // The module changed a byte and put the size and modification time back.
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_NE(ReadFile(input), "text at the start\r\n");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("changed while it was imported"));
  EXPECT_FALSE(FileExists(output));
}

#endif  // !_WIN32

#ifdef F_GETPIPE_SZ
// Standard output that is a pipe of the default size is widened, so that cvhost need not wait
// for the reader after every buffer; the text is the same.
TEST(CvhostOutputFile, APipeAsStandardOutputIsWidened) {
  const std::string limit = ReadFile("/proc/sys/fs/pipe-max-size");
  if (geteuid() != 0 && std::strtol(limit.c_str(), nullptr, 10) < (1 << 20)) {
    GTEST_SKIP() << "pipes may not grow to 1 MiB here";
  }
  TemporaryDirectory directory;
  const std::string input = directory.File("in.txt");
  WriteFile(input, "one\r\ntwo\r\n");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int before = fcntl(ends[0], F_GETPIPE_SZ);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(ends[1], 1);
    close(ends[0]);
    close(ends[1]);
    const std::string program = CvhostPath();
    execl(program.c_str(), program.c_str(), "import", input.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  std::string text;
  char block[256];
  for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;)
    text.append(block, static_cast<std::size_t>(got));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(text, "one\ntwo\n");
  EXPECT_LT(before, 1 << 20);
  EXPECT_EQ(fcntl(ends[0], F_GETPIPE_SZ), 1 << 20);
  close(ends[0]);
}
#endif

}  // namespace
}  // namespace cvtest
