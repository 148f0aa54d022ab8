// DOS file names on the host, DOS text mode, the access-denied family of errors, and the shared
// open that retries while another node holds a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "sitefiles/shared.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

// Each test runs inside a temporary directory of its own, so relative names and those made by Path
// reach the same files.
class KitFiles : public KitTest {
 protected:
  KitFiles() : inside_(dir_.path()) {}
  std::string Path(const std::string& name) const { return dir_ / name; }

  // The order of these two members matters: the directory must exist before the test moves into
  // it, and members are destroyed in reverse, so the test has left it before it goes away.
  TempDir dir_;
  ScopedChdir inside_;
};

std::string HostPath(const std::string& dosName) {
  char path[1024];
  // The marker equals no expected path, so a refusal shows up as a plain mismatch and the unfilled
  // buffer is not read.
  if (!KitHostPath(dosName.c_str(), path, sizeof path)) return "<failed>";
  return path;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope; an empty one sets it to nothing.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    // Kept apart from the text, because a variable that was unset and one that was empty must be
    // put back differently.
    had_ = old != nullptr;
    // Copied, since the setenv below may invalidate the pointer that getenv gave.
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; a literal does.
  const char* name_;
  bool had_;
  std::string old_;
};

struct PathCase {
  std::string dosName;
  std::string host;  // under the test's directory
};

// BBS holds two files that differ only in case, Doors just one. This shows that an exact match is
// preferred and that another case is accepted otherwise.
TEST_F(KitFiles, HostPathMatchesEachPartWithoutCase) {
  mkdir(Path("Doors").c_str(), 0755);
  mkdir(Path("Doors/Sub").c_str(), 0755);
  mkdir(Path("BBS").c_str(), 0755);
  WriteFile(Path("Doors/door.sys"), "x");
  WriteFile(Path("BBS/DOOR.SYS"), "x");
  WriteFile(Path("BBS/door.sys"), "x");
  // Parts that match nothing keep their spelling and only have their backslashes turned, as with
  // NOPE.
  const PathCase cases[] = {
      {"Doors\\door.sys", "Doors/door.sys"},
      {"DOORS\\DOOR.SYS", "Doors/door.sys"},
      {"doors/DOOR.SYS", "Doors/door.sys"},
      {"DOORS\\NEW.TXT", "Doors/NEW.TXT"},  // a new file keeps the name as written
      {"DOORS\\SUB\\X.TXT", "Doors/Sub/X.TXT"},
      {"doors\\sub", "Doors/Sub"},
      {"NOPE\\door.sys", "NOPE/door.sys"},
      {"BBS\\DOOR.SYS", "BBS/DOOR.SYS"},  // an exact name wins
      {"BBS\\door.sys", "BBS/door.sys"},
  };
  for (const PathCase& c : cases) {
    // The absolute form mixes the host's slashes with DOS backslashes in one name.
    EXPECT_EQ(HostPath(dir_.path() + "\\" + c.dosName), dir_ / c.host) << c.dosName;
    EXPECT_EQ(HostPath(c.dosName), c.host) << "relative " << c.dosName;
  }
}

TEST_F(KitFiles, HostPathDriveLetters) {
  mkdir(Path("Doors").c_str(), 0755);
  WriteFile(Path("Doors/door.sys"), "x");
  {
    // GATEWELL_DRIVE_C stands for the root of drive C. A name without a backslash after the colon
    // starts there too, and C: alone gives the directory itself.
    ScopedEnv drive("GATEWELL_DRIVE_C", dir_.path().c_str());
    // Without a variable the letter is simply dropped: D:\BBS\X.TXT starts at the host's root, and
    // D:FILE.TXT is relative to the current directory.
    ScopedEnv other("GATEWELL_DRIVE_D", nullptr);
    EXPECT_EQ(HostPath("C:\\DOORS\\DOOR.SYS"), dir_ / "Doors/door.sys");
    EXPECT_EQ(HostPath("c:\\doors\\door.sys"), dir_ / "Doors/door.sys");
    EXPECT_EQ(HostPath("C:DOORS\\DOOR.SYS"), dir_ / "Doors/door.sys");
    EXPECT_EQ(HostPath("C:"), dir_.path());
    EXPECT_EQ(HostPath("D:\\BBS\\X.TXT"), "/BBS/X.TXT");
    EXPECT_EQ(HostPath("D:FILE.TXT"), "FILE.TXT");
  }
  {
    // The slash after the drive's directory is added even when the variable ends in one. Linux
    // takes the doubled slash as a single one.
    ScopedEnv drive("GATEWELL_DRIVE_C", (dir_.path() + "/").c_str());
    EXPECT_EQ(HostPath("C:\\DOORS\\DOOR.SYS"), dir_.path() + "//Doors/door.sys");
  }
  // An empty variable counts as unset. The cast gives both elements one type, without which the
  // list's type could not be deduced.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv drive("GATEWELL_DRIVE_C", unset);
    EXPECT_EQ(HostPath("C:\\BBS\\X.TXT"), "/BBS/X.TXT");
    EXPECT_EQ(HostPath("C:FILE.TXT"), "FILE.TXT");
  }
  EXPECT_EQ(HostPath("1:\\X"), "1:/X");  // no drive letter
}

// Four bytes hold three characters and the closing zero, so abc fits and abcd does not.
TEST_F(KitFiles, HostPathRefusesATooSmallBuffer) {
  char path[4];
  EXPECT_FALSE(KitHostPath("abcd", path, sizeof path));
  EXPECT_TRUE(KitHostPath("abc", path, sizeof path));
  EXPECT_STREQ(path, "abc");
}

// Reads a whole stream opened by the kit, with the given stdio buffering.
std::string ReadAll(const char* name, const char* mode, int buffering, size_t bufferSize) {
  FILE* f = KitOpenFile(name, mode);
  if (!f) return "<not opened>";
  // Serves as the stream's buffer, so bufferSize may be at most 8 and the stream must be closed
  // before this function returns.
  char buffer[8];
  // Full buffering with size 0 means: leave the stream as the kit opened it. Otherwise the change
  // has to come before the first read.
  if (buffering != _IOFBF || bufferSize) {
    setvbuf(f, buffering == _IONBF ? nullptr : buffer, buffering, bufferSize);
  }
  std::string text;
  // An int, so that a byte 0xFF is not mistaken for EOF.
  int c;
  while ((c = fgetc(f)) != EOF) text += static_cast<char>(c);
  fclose(f);
  return text;
}

struct TextCase {
  std::string raw;
  std::string read;
};

// In text mode a CR goes only when an LF follows directly, and the byte 0x1A ends the text
// wherever it stands.
TEST_F(KitFiles, TextModeReading) {
  // The literal with 0x1A is split because c and d are hex digits and would be taken into the
  // escape. Its length of 5 counts two letters, the mark and two more letters.
  std::vector<TextCase> cases = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb", "a\rb"},  // a lone CR stays
      {"a\r", "a\r"},
      {"a\r\r\nb", "a\r\nb"},
      {"a\n\rb", "a\n\rb"},
      {"\r\n\r\n", "\n\n"},
      {std::string("ab\x1A"
                   "cd",
                   5),
       "ab"},
      {"\x1A", ""},
      {"a\r\x1A", "a\r"},
      {"", ""},
  };
  // CR LF pairs and lone CRs where the raw reads end.
  for (size_t at : {510u, 511u, 512u, 513u, 1023u, 1024u, 4095u, 4096u, 8191u, 8192u}) {
    // With 511 letters the CR is byte 512 and the LF byte 513, so a reader working in blocks of
    // 512 sees the CR before it can know what follows. The second row has the same cut with a CR
    // that must be given back.
    cases.push_back({std::string(at, 'x') + "\r\ny", std::string(at, 'x') + "\ny"});
    cases.push_back({std::string(at, 'x') + "\ry", std::string(at, 'x') + "\ry"});
  }
  struct Buffering {
    int mode;
    size_t size;
    const char* name;
  };
  // Two bytes is the tight case: a pair can fill the whole buffer, and nearly every CR lies near
  // an edge.
  const Buffering bufferings[] = {{_IOFBF, 0, "default buffer"}, {_IOFBF, 2, "2-byte buffer"}};
  for (const TextCase& c : cases) {
    WriteFile(Path("t.txt"), c.raw);
    // Long texts differ only near their end: show that part.
    auto tail = [](const std::string& text) {
      return testing::PrintToString(text.size() > 24 ? text.substr(text.size() - 24) : text);
    };
    for (const Buffering& b : bufferings) {
      std::string read = ReadAll("t.txt", "r", b.mode, b.size);
      // Compared with EXPECT_TRUE, since EXPECT_EQ would print thousands of letters on a failure.
      EXPECT_TRUE(read == c.read) << b.name << ", " << c.raw.size() << " bytes ending "
                                  << tail(c.raw) << ": read " << read.size() << " ending "
                                  << tail(read) << " instead of " << tail(c.read);
    }
    // Binary mode hands over every byte, those after 0x1A included.
    EXPECT_TRUE(ReadAll("t.txt", "rb", _IOFBF, 0) == c.raw) << "binary " << tail(c.raw);
  }
}

// Unbuffered, the stream asks for one byte at a time: a CR that turns out to stand alone and
// the byte after it are two bytes for that one.
TEST_F(KitFiles, TextModeReadingUnbuffered) {
  // In the last two rows nothing readable follows the CR, yet it must still be delivered, before
  // the end of the file or the end mark.
  const TextCase cases[] = {
      {"a\r\nb", "a\nb"},
      {"a\rb", "a\rb"},
      {"a\r\rb", "a\r\rb"},
      {"a\r", "a\r"},
      {std::string("a\r\x1A", 3), "a\r"},
  };
  for (const TextCase& c : cases) {
    WriteFile(Path("t.txt"), c.raw);
    EXPECT_EQ(ReadAll("t.txt", "r", _IONBF, 0), c.read);
  }
}

// The third line lies behind the 0x1A, so fgets finds the end after two lines.
TEST_F(KitFiles, TextModeLinesWithFgets) {
  WriteFile(Path("list.txt"), "one\r\ntwo\r\n\x1Athree\r\n");
  FILE* f = KitOpenFile("LIST.TXT", "r");
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_TRUE(fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "one\n");
  ASSERT_TRUE(fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "two\n");
  EXPECT_FALSE(fgets(line, sizeof line, f));
  fclose(f);
}

// Writes text through a stream the kit opened; what the file at path holds then.
std::string WriteThrough(FILE* f, const std::string& text, const std::string& path) {
  // Takes the stream over and closes it before the file is read, because buffered text may reach
  // the disk only then.
  if (!f) return "<not opened>";
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return ReadFile(path);
}

TEST_F(KitFiles, TextModeWriting) {
  // The old text has 11 bytes and the new one 9, so a file that was not emptied would show a
  // remainder.
  WriteFile(Path("old.txt"), "old content");
  EXPECT_EQ(WriteThrough(KitOpenFile("old.txt", "w"), "a\nb\n\nc", Path("old.txt")),
            "a\r\nb\r\n\r\nc");
  std::string expected;
  // Each of the 5000 line ends becomes two bytes, 10000 in all, so the text doubles while it
  // passes through the buffers.
  for (int i = 0; i < 5000; ++i) expected += "\r\n";
  EXPECT_EQ(WriteThrough(KitOpenFile("many.txt", "wt"), std::string(5000, '\n'), Path("many.txt")),
            expected);
  EXPECT_EQ(WriteThrough(KitOpenFile("bin.dat", "wb"), "a\nb\r\n", Path("bin.dat")), "a\nb\r\n");
}

// The stream reads from the start, but what it writes goes to the end of the file.
TEST_F(KitFiles, AppendInTextMode) {
  WriteFile(Path("DOOR.LOG"), "one\r\n");
  FILE* f = KitOpenFile("door.log", "a+t");
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_TRUE(fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(WriteThrough(f, "two\n", Path("DOOR.LOG")), "one\r\ntwo\r\n");
  EXPECT_EQ(WriteThrough(KitOpenFile("door.log", "a+t"), "three\n", Path("DOOR.LOG")),
            "one\r\ntwo\r\nthree\r\n");
  // Created when missing, under the name as written.
  EXPECT_EQ(WriteThrough(KitOpenFile("NEW.LOG", "a+t"), "first\n", Path("NEW.LOG")), "first\r\n");
}

TEST_F(KitFiles, OpenWriteKeepKeepsTheContent) {
  for (bool text : {true, false}) {
    SCOPED_TRACE(text ? "text" : "binary");
    WriteFile(Path("keep.log"), "abc\r\n");
    EXPECT_EQ(WriteThrough(KitOpenWriteKeep("KEEP.LOG", text), "X\n", Path("keep.log")),
              text ? "abc\r\nX\r\n" : "abc\r\nX\n");
    EXPECT_EQ(WriteThrough(KitOpenWriteKeep("fresh.log", text), "Y\n", Path("fresh.log")),
              text ? "Y\r\n" : "Y\n");
    // Removed so that the second round, too, finds the file missing and has it created.
    remove(Path("fresh.log").c_str());
  }
}

TEST_F(KitFiles, OpenStatus) {
  WriteFile(Path("there.txt"), "x");
  mkdir(Path("dir").c_str(), 0755);
  struct StatusCase {
    int error;
    KitFileStatus status;
  };
  // The busy group is the one that OpenSharedFile waits for. A read-only file system counts as a
  // failure, not as access denied.
  const StatusCase cases[] = {
      {EACCES, KitFileAccessDenied}, {EPERM, KitFileAccessDenied}, {EBUSY, KitFileBusy},
      {ETXTBSY, KitFileBusy},        {EAGAIN, KitFileBusy},        {ENOENT, KitFileFailed},
      {EISDIR, KitFileFailed},       {EMFILE, KitFileFailed},      {EROFS, KitFileFailed},
      {ENOSPC, KitFileFailed},
  };
  for (const StatusCase& c : cases) {
    // The fake fails every open with this error before the real one is tried, so it does not
    // matter that the file exists.
    Fake.failErrno = c.error;
    // Set to the opposite of what is expected, so that a status left untouched fails the test.
    KitFileStatus status = KitFileOk;
    EXPECT_EQ(KitOpenFile("there.txt", "r", &status), nullptr);
    EXPECT_EQ(status, c.status) << c.error;
    EXPECT_STREQ(KitFileError(), strerror(c.error));
    status = KitFileOk;
    EXPECT_EQ(KitOpenWriteKeep("there.txt", true, &status), nullptr);
    EXPECT_EQ(status, c.status) << c.error;
  }
  Fake.failErrno = 0;
  KitFileStatus status = KitFileFailed;
  FILE* f = KitOpenFile("there.txt", "r", &status);
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(status, KitFileOk);
  if (f) fclose(f);
  EXPECT_EQ(KitOpenFile("missing.txt", "r", &status), nullptr);
  EXPECT_EQ(status, KitFileFailed);
  // Linux lets a directory be opened for reading, so the error does not come from open itself. The
  // text below is the kit's own and not that of strerror.
  EXPECT_EQ(KitOpenFile("dir", "r", &status), nullptr);
  EXPECT_EQ(status, KitFileFailed);
  EXPECT_STREQ(KitFileError(), "it is a directory");
  EXPECT_EQ(KitOpenFile("", "r", &status), nullptr);
  EXPECT_EQ(status, KitFileFailed);
}

TEST_F(KitFiles, SharedOpenRetriesWhileTheFileIsBusy) {
  WriteFile(Path("DOORS.LST"), "list\r\n");
  for (int error : {EBUSY, ETXTBSY, EAGAIN}) {
    Fake.opened.clear();
    Fake.reads = 0;
    // Three refusals and then a success make four opens with three waits between them. The
    // counters are cleared for each error to keep these numbers exact.
    Fake.refusals = 3;
    Fake.refusalErrno = error;
    FILE* f = OpenSharedFile("doors.lst", "r");
    ASSERT_NE(f, nullptr) << error;
    char line[16];
    ASSERT_TRUE(fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "list\n");
    fclose(f);
    EXPECT_EQ(Fake.opened.size(), 4u) << error;
    EXPECT_EQ(Fake.reads, 3) << "one kernel pass between tries";
  }
}

// Access denied is final under Linux: no wait can change it.
TEST_F(KitFiles, SharedOpenEndsAtOnceWhenAccessIsDenied) {
  WriteFile(Path("DOORS.LST"), "list\r\n");
  for (int error : {EACCES, EPERM}) {
    Fake.opened.clear();
    // Practically endless, so only the kit's own decision can end the tries.
    Fake.refusals = INT_MAX;
    Fake.refusalErrno = error;
    int64_t before = Fake.ms;
    EXPECT_EQ(OpenSharedFile("DOORS.LST", "r"), nullptr);
    EXPECT_EQ(Fake.opened.size(), 1u) << error;
    EXPECT_EQ(Fake.ms, before) << error;
    EXPECT_STREQ(KitFileError(), strerror(error));
    // Being refused counts as being there. The call opens the file again, so it has to follow the
    // count of opens.
    EXPECT_TRUE(FileExists("DOORS.LST")) << "there, if unreadable";
  }
}

TEST_F(KitFiles, SharedOpenGivesUpAfter25Seconds) {
  WriteFile(Path("DOORS.LST"), "list\r\n");
  Fake.refusals = INT_MAX;
  Fake.refusalErrno = EBUSY;
  time_t start = Fake.Calendar();
  EXPECT_EQ(OpenSharedFile("DOORS.LST", "r"), nullptr);
  // The clock starts on a whole second, so the difference is the time waited in full seconds.
  EXPECT_EQ(Fake.Calendar() - start, 25);
  EXPECT_GT(Fake.opened.size(), 2u);
  // A wait follows every try but the last. None of them has length 0, so the loop does not spin.
  EXPECT_EQ(Fake.reads, static_cast<int>(Fake.opened.size()) - 1);
  EXPECT_EQ(Fake.zeroWaitReads, 0);

  // FileExists does not wait: a busy file is there.
  Fake.opened.clear();
  start = Fake.Calendar();
  // The refusals have not run out, so this open meets the busy error as well.
  EXPECT_TRUE(FileExists("DOORS.LST"));
  EXPECT_EQ(Fake.Calendar() - start, 0);
}

TEST_F(KitFiles, SharedOpenEndsAtOnceOnAnotherFailure) {
  EXPECT_EQ(OpenSharedFile("missing.lst", "r"), nullptr);
  WriteFile(Path("DOORS.LST"), "list\r\n");
  // Once both refusals are spent, failErrno takes over. Four opens in all: one for the missing
  // file, two busy ones and the one that ends with EIO; only the busy ones are followed by a read.
  Fake.refusals = 2;  // busy, then a failure of another kind
  Fake.refusalErrno = EBUSY;
  Fake.failErrno = EIO;
  EXPECT_EQ(OpenSharedFile("DOORS.LST", "r"), nullptr);
  EXPECT_EQ(Fake.opened.size(), 4u);
  EXPECT_EQ(Fake.reads, 2);
  Fake.failErrno = 0;
  Fake.opened.clear();
  Fake.reads = 0;
  int64_t before = Fake.ms;
  // A missing file is settled by a single open, without a read or any time passing.
  EXPECT_FALSE(FileExists("missing.lst"));
  EXPECT_EQ(Fake.opened.size(), 1u);
  EXPECT_EQ(Fake.reads, 0);
  EXPECT_EQ(Fake.ms, before);
}

TEST_F(KitFiles, SharedOpenServicesTheKitWhileItWaits) {
  WriteFile(Path("DOORS.LST"), "list\r\n");
  Fake.refusals = INT_MAX;
  Fake.refusalErrno = EBUSY;
  Fake.Quiet(3000);
  Fake.HangUp();
  // The waits between tries read the caller's line, so the hang-up is noticed there and the kit
  // leaves with errorlevel 1, which the fake turns into an exception.
  EXPECT_EQ(ExitLevel([] { OpenSharedFile("DOORS.LST", "r"); }), 1);
  // Exact, because a read takes no more from a silence than it has left, and the hang-up itself
  // costs no time.
  EXPECT_EQ(Fake.ms - kStartMs, 3000);
}

TEST_F(KitFiles, FileExists) {
  WriteFile(Path("temp2.bat"), "door\r\n");
  EXPECT_TRUE(FileExists("TEMP2.BAT"));
  EXPECT_TRUE(FileExists("temp2.bat"));
  EXPECT_FALSE(FileExists("temp3.bat"));
  // The refusals carry the default error EACCES, so the answer comes from a denied open.
  Fake.refusals = 5;
  EXPECT_TRUE(FileExists("temp2.bat"));
}

}  // namespace
