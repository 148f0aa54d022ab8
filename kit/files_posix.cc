// DOS file names on a POSIX file system: drive letters, backslashes, names that do not depend
// on case, DOS text mode and the access-denied family of open errors.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kit/files_platform.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

constexpr size_t kPathMax = 1024;

// All or nothing: text that does not fit leaves out and used as they were. The >= keeps a byte for
// the NUL: with size 1024 and 1000 used, 23 more bytes fit and 24 do not.
bool Append(char* out, size_t size, size_t* used, const char* text, size_t length) {
  if (*used + length >= size) return false;
  memcpy(out + *used, text, length);
  *used += length;
  out[*used] = '\0';
  return true;
}

// Finds an entry of dir whose name equals name without regard to case.
bool MatchInDirectory(const char* dir, const char* name, size_t nameLength, char* found,
                      size_t foundSize) {
  DIR* d = opendir(dir[0] ? dir : ".");
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    // name is a piece of a longer path and need not end at nameLength, so the lengths are compared
    // first. If several entries differ only in case, the first that readdir returns wins.
    if (strlen(e->d_name) == nameLength && strncasecmp(e->d_name, name, nameLength) == 0 &&
        strlen(e->d_name) < foundSize) {
      KitCopy(found, foundSize, e->d_name);
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

// Walks the path part by part, replacing each part that does not exist as written by an entry
// of its directory that matches it without regard to case.
void ResolveCase(char* path, size_t size) {
  struct stat st;
  // A name that exists as written wins over any other spelling. lstat does not follow a final
  // link, so a dangling one counts as existing.
  if (lstat(path, &st) == 0) return;
  char result[kPathMax];
  size_t used = 0;
  result[0] = '\0';
  const char* p = path;
  if (*p == '/') {
    Append(result, sizeof result, &used, "/", 1);
    while (*p == '/') ++p;
  }
  // Once a part has no match, the rest is copied as written. With only doors/ there,
  // "DOORS/NEW/A.TXT" becomes "doors/NEW/A.TXT", so a new file gets the spelling asked for.
  bool missing = false;
  while (*p) {
    const char* end = strchr(p, '/');
    size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
    char candidate[kPathMax];
    int written =
        snprintf(candidate, sizeof candidate, "%s%.*s", result, static_cast<int>(length), p);
    if (written < 0 || static_cast<size_t>(written) >= sizeof candidate) return;
    char found[256];
    if (!missing && lstat(candidate, &st) != 0 &&
        MatchInDirectory(used ? result : "", p, length, found, sizeof found)) {
      if (!Append(result, sizeof result, &used, found, strlen(found))) return;
    } else {
      if (!missing && lstat(candidate, &st) != 0) missing = true;
      if (!Append(result, sizeof result, &used, p, length)) return;
    }
    if (!end) break;
    p = end;
    size_t slashes = 0;
    while (p[slashes] == '/') ++slashes;
    if (!Append(result, sizeof result, &used, p, slashes)) return;
    p += slashes;
  }
  KitCopy(path, size, result);
}

// Access denied is final under Linux; only a file that is busy may open after a wait.
KitFileStatus StatusOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return KitFileAccessDenied;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return KitFileBusy;
    default:
      return KitFileFailed;
  }
}

// Kept until the next failure: a success does not clear it, so it has meaning only right after a
// call that failed and set it.
char lastFailure[96] = "";

void Failed(const char* reason) {
  KitCopy(lastFailure, sizeof lastFailure, reason);
}

// DOS text mode over a descriptor: raw bytes are read ahead so that a CR can be looked past.
struct TextStream {
  int fd;
  bool ended;  // a Ctrl-Z or the end of the file was reached
  size_t rawPos, rawLength;
  char raw[512];
};

// The next raw byte without taking it; -1 at the end.
int PeekRaw(TextStream* t) {
  // Refills only an empty buffer, so no unread byte is overwritten. ended stays set until a seek,
  // so nothing more is read from the descriptor before then.
  while (t->rawPos == t->rawLength) {
    if (t->ended) return -1;
    ssize_t n = read(t->fd, t->raw, sizeof t->raw);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      t->ended = true;  // a read error ends the file as its end would
      return -1;
    }
    t->rawPos = 0;
    t->rawLength = static_cast<size_t>(n);
  }
  return static_cast<unsigned char>(t->raw[t->rawPos]);
}

// CR LF becomes LF, a CR alone is kept and a Ctrl-Z ends the text: the bytes "A", CR, LF, "B",
// Ctrl-Z, "C" are read as "A", LF, "B". A return of 0 tells stdio of the end.
ssize_t TextRead(void* cookie, char* buffer, size_t size) {
  auto* t = static_cast<TextStream*>(cookie);
  size_t out = 0;
  while (out < size) {
    int c = PeekRaw(t);
    if (c < 0) break;
    if (c == 0x1A) {
      t->ended = true;
      // Throws away what follows the Ctrl-Z in the buffer, or the next call would hand it out.
      t->rawPos = t->rawLength;
      break;
    }
    ++t->rawPos;
    // The CR is already taken, so the peek may refill the buffer when the CR was its last byte.
    if (c == '\r' && PeekRaw(t) == '\n') {
      ++t->rawPos;
      c = '\n';
    }
    buffer[out++] = static_cast<char>(c);
    if (t->rawPos == t->rawLength) break;  // give what there is rather than wait for more
  }
  return static_cast<ssize_t>(out);
}

ssize_t TextWrite(void* cookie, const char* buffer, size_t size) {
  auto* t = static_cast<TextStream*>(cookie);
  char out[1024];
  size_t used = 0;
  for (size_t i = 0; i < size; ++i) {
    if (buffer[i] == '\n') out[used++] = '\r';
    out[used++] = buffer[i];
    // One turn adds at most two bytes. Writing out at 1022 of 1024 means the next pair always
    // fits.
    if (used >= sizeof out - 2 || i + 1 == size) {
      size_t done = 0;
      while (done < used) {
        ssize_t n = write(t->fd, out + done, used - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          return -1;
        }
        done += static_cast<size_t>(n);
      }
      used = 0;
    }
  }
  // Counts the caller's bytes, not the added CRs, as stdio compares it with the size it passed.
  return static_cast<ssize_t>(size);
}

int TextSeek(void* cookie, off64_t* offset, int whence) {
  auto* t = static_cast<TextStream*>(cookie);
  off_t r = lseek(t->fd, static_cast<off_t>(*offset), whence);
  if (r < 0) return -1;
  *offset = r;
  // The bytes read ahead belong to the old position, and an end reached there need not hold for
  // the new one.
  t->ended = false;
  t->rawPos = t->rawLength = 0;
  return 0;
}

int TextClose(void* cookie) {
  auto* t = static_cast<TextStream*>(cookie);
  int r = close(t->fd);
  // fclose ends up here, so this frees the state that WrapDescriptor allocated, whether or not
  // close succeeded.
  delete t;
  return r;
}

// Takes over fd: on failure it is closed here, so the caller must not close it again. On success,
// fclose closes it.
FILE* WrapDescriptor(int fd, const char* streamMode, bool text) {
  FILE* f = nullptr;
  if (text) {
    auto* t = new (std::nothrow) TextStream{fd, false, 0, 0, {}};
    if (t) {
      cookie_io_functions_t io{TextRead, TextWrite, TextSeek, TextClose};
      f = fopencookie(t, streamMode, io);
      if (!f) delete t;
    }
  } else {
    f = fdopen(fd, streamMode);
  }
  if (!f) close(fd);
  return f;
}

// KitOpenFile, KitOpenWriteKeep and the source side of KitCopyFileWhole all open through here. On
// failure it returns null, with the kind in status, which may be null, and the reason in
// lastFailure.
FILE* OpenWithFlags(const char* dosName, int flags, const char* streamMode, bool text,
                    KitFileStatus* status) {
  KitFileStatus dummy;
  if (!status) status = &dummy;
  char path[kPathMax];
  if (!dosName || !dosName[0] || !KitHostPath(dosName, path, sizeof path)) {
    *status = KitFileFailed;
    Failed(dosName && dosName[0] ? "the name is too long" : "no name is given");
    return nullptr;
  }
  // Not blocking, so that a FIFO in a file's place is refused rather than waited on.
  int fd = KitFileOs.Open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    *status = StatusOf(errno);
    Failed(strerror(errno));
    return nullptr;
  }
  struct stat st;
  // open lets a directory be opened for reading, so it has to be caught here. Character devices
  // pass.
  if (fstat(fd, &st) == 0 &&
      (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    close(fd);
    *status = KitFileFailed;
    Failed(S_ISDIR(st.st_mode) ? "it is a directory" : "it is no regular file");
    return nullptr;
  }
  int fdFlags = fcntl(fd, F_GETFL);
  // Back to blocking: otherwise a device with no data ready would fail with EAGAIN, and PeekRaw
  // would take that for the end.
  if (fdFlags >= 0) fcntl(fd, F_SETFL, fdFlags & ~O_NONBLOCK);
  FILE* f = WrapDescriptor(fd, streamMode, text);
  *status = f ? KitFileOk : KitFileFailed;
  if (!f) Failed("out of memory");
  return f;
}

// open takes a variable argument list, so its address does not fit the table's pointer type; this
// wrapper does.
int OpenPath(const char* path, int flags, int mode) {
  return open(path, flags, mode);
}

bool ListDirectory(const char* hostDir, void (*each)(const char* name, void* context),
                   void* context) {
  DIR* d = opendir(hostDir[0] ? hostDir : ".");
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    // The name lives in readdir's buffer, so each must copy it to keep it.
    each(e->d_name, context);
  }
  closedir(d);
  return true;
}

void FileFacts(const char* hostPath, KitFileFacts* facts) {
  struct stat st;
  *facts = KitFileFacts{};
  if (stat(hostPath, &st) != 0) {
    facts->kind = KitKindMissing;
    facts->error = errno;
    return;
  }
  facts->modified = st.st_mtim;
  facts->kind = S_ISREG(st.st_mode)   ? KitKindRegular
                : S_ISDIR(st.st_mode) ? KitKindDirectory
                                      : KitKindOther;
}

bool AbsolutePath(const char* hostPath, char* out, size_t size) {
  char resolved[PATH_MAX];
  if (!realpath(hostPath, resolved) || strlen(resolved) >= size) return false;
  KitCopy(out, size, resolved);
  return true;
}

void ShownPath(const char* hostPath, char* out, size_t size) {
  if (AbsolutePath(hostPath, out, size)) return;
  char cwd[PATH_MAX];
  if (hostPath[0] != '/' && getcwd(cwd, sizeof cwd)) {
    snprintf(out, size, "%s/%s", cwd, hostPath);
  } else {
    KitCopy(out, size, hostPath);
  }
}

bool WriteAll(int fd, const void* data, size_t length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < length) {
    ssize_t w = write(fd, bytes + done, length - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool ReplaceWhole(const char* path, const void* data, size_t length, unsigned node) {
  const char* slash = strrchr(path, '/');
  if (!slash) return false;
  // One name per node: a write-back of this node that was killed left it, and none of this
  // node runs now; the other nodes' names are theirs.
  char temp[PATH_MAX + 32];
  // For "/bbs/DOOR.SYS" and node 2 this is "/bbs/.gatewell-2.tmp". It lies in the same directory
  // because rename cannot move a file to another file system.
  int n = snprintf(temp, sizeof temp, "%.*s/.gatewell-%u.tmp", static_cast<int>(slash - path), path,
                   node);
  if (n < 0 || static_cast<size_t>(n) >= sizeof temp) return false;
  unlink(temp);
  // O_EXCL insists on a new file, so nothing already under that name, a link included, is written
  // to.
  int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (stat(path, &st) == 0) {
    // A mode the new file cannot take leaves it 0600: still the caller's whole file.
    (void)fchmod(fd, st.st_mode & 07777);
    // Keeps the BBS's owner where the door may (as root); elsewhere the file stays the door's.
    // The "!": glibc's unused-result warning outlasts a bare (void).
    (void)!fchown(fd, st.st_uid, st.st_gid);
  }
  // Synced before the rename, so that after a crash path does not name a file whose data never
  // reached the disk.
  bool ok = WriteAll(fd, data, length) && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp, path) != 0) ok = false;
  if (!ok) unlink(temp);
  return ok;
}

}  // namespace

// The order must match the members of KitFileOps. In this file only OpenWithFlags and
// KitReplaceFile call through the table; KitShownPath, for one, calls ShownPath directly, so
// replacing that entry does not affect it.
KitFileOps KitFileOs = {OpenPath, ListDirectory, FileFacts, AbsolutePath, ShownPath, ReplaceWhole};

// With GATEWELL_DRIVE_C set to "/srv", "C:\BBS\A.TXT" becomes "/srv/BBS/A.TXT" before the case
// search; with it unset, the drive is dropped and "/BBS/A.TXT" remains. An empty name succeeds and
// gives an empty path, so callers that need a name must test for that.
bool KitHostPath(const char* dosName, char* path, size_t size) {
  if (!dosName || size == 0) return false;
  char buffer[kPathMax];
  size_t used = 0;
  buffer[0] = '\0';
  const char* rest = dosName;
  if (isalpha(static_cast<unsigned char>(dosName[0])) && dosName[1] == ':') {
    char variable[] = "GATEWELL_DRIVE_X";
    variable[sizeof variable - 2] =
        static_cast<char>(toupper(static_cast<unsigned char>(dosName[0])));
    const char* root = getenv(variable);
    if (root && root[0]) {
      if (!Append(buffer, sizeof buffer, &used, root, strlen(root))) return false;
      // "C:A.TXT" has no separator of its own; without one, "/srv" and "A.TXT" would run together.
      if (dosName[2] != '\\' && dosName[2] != '/' && dosName[2] != '\0' &&
          !Append(buffer, sizeof buffer, &used, "/", 1)) {
        return false;
      }
    }
    rest = dosName + 2;
  }
  for (const char* p = rest; *p; ++p) {
    char c = *p == '\\' ? '/' : *p;
    if (!Append(buffer, sizeof buffer, &used, &c, 1)) return false;
  }
  // Done only now, as ResolveCase splits at '/' and would see a backslash as part of a name.
  ResolveCase(buffer, sizeof buffer);
  if (strlen(buffer) >= size) return false;
  KitCopy(path, size, buffer);
  return true;
}

FILE* KitOpenFile(const char* dosName, const char* mode, KitFileStatus* status) {
  bool plus = strchr(mode, '+') != nullptr;
  bool text = strchr(mode, 'b') == nullptr;
  int flags;
  const char* streamMode;
  switch (mode[0]) {
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      streamMode = plus ? "w+" : "w";
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      streamMode = plus ? "a+" : "a";
      break;
    default:
      flags = plus ? O_RDWR : O_RDONLY;
      streamMode = plus ? "r+" : "r";
      break;
  }
  return OpenWithFlags(dosName, flags, streamMode, text, status);
}

FILE* KitOpenWriteKeep(const char* dosName, bool text, KitFileStatus* status) {
  // Without O_TRUNC the old content stays, and the "w" truncates nothing, as the descriptor is
  // already open. Without O_APPEND the caller can seek back from the end and overwrite.
  FILE* f = OpenWithFlags(dosName, O_WRONLY | O_CREAT, "w", text, status);
  if (f) fseek(f, 0, SEEK_END);
  return f;
}

const char* KitFileError() {
  return lastFailure;
}

void KitShownPath(const char* dosName, char* out, size_t size) {
  char path[kPathMax];
  if (!KitHostPath(dosName, path, sizeof path)) {
    KitCopy(out, size, dosName);
    return;
  }
  ShownPath(path, out, size);
}

// The target is replaced only by the final rename, so a failure leaves an old target as it was.
// KitCopyTargetFailed means that no data was written, KitCopyWriteFailed that the copy broke off
// later.
KitCopyResult KitCopyFileWhole(const char* fromDosName, const char* toDosName) {
  FILE* from = OpenWithFlags(fromDosName, O_RDONLY, "r", false, nullptr);
  if (!from) return KitCopySourceFailed;
  char path[kPathMax];
  char temp[kPathMax + 8];
  const char* slash = nullptr;
  if (KitHostPath(toDosName, path, sizeof path)) slash = strrchr(path, '/');
  // "/out/A.TXT" gets "/out/.A.TXT.tmp"; a bare "A.TXT" gets ".A.TXT.tmp" in the current
  // directory.
  int n = snprintf(temp, sizeof temp, "%.*s.%s.tmp", slash ? static_cast<int>(slash + 1 - path) : 0,
                   path, slash ? slash + 1 : path);
  if (!toDosName[0] || n < 0 || static_cast<size_t>(n) >= sizeof temp) {
    fclose(from);
    Failed("the name is too long");
    return KitCopyTargetFailed;
  }
  // Named by the target, so by the node: one that a killed run of this node left is stale.
  unlink(temp);
  int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    Failed(strerror(errno));
    fclose(from);
    return KitCopyTargetFailed;
  }
  unsigned char buffer[4096];
  bool ok = true;
  size_t got;
  while (ok && (got = fread(buffer, 1, sizeof buffer, from)) > 0) {
    ok = WriteAll(fd, buffer, got);
  }
  // fread stops the same way on an error as at the end of the file; unchecked, a short copy would
  // take the target's place.
  if (ok && ferror(from)) {
    errno = EIO;
    ok = false;
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) Failed(strerror(errno));
  if (close(fd) != 0 && ok) {
    Failed(strerror(errno));
    ok = false;
  }
  if (ok && rename(temp, path) != 0) {
    Failed(strerror(errno));
    ok = false;
  }
  fclose(from);
  if (!ok) unlink(temp);
  return ok ? KitCopyOk : KitCopyWriteFailed;
}

bool KitRemoveFile(const char* dosName) {
  char path[kPathMax];
  return KitHostPath(dosName, path, sizeof path) && unlink(path) == 0;
}

bool KitChangeDir(const char* dosName) {
  char path[kPathMax];
  return KitHostPath(dosName, path, sizeof path) && path[0] && chdir(path) == 0;
}

// Joins in DOS form: "C:\BBS" and "A.TXT" give "C:\BBS\A.TXT". An empty dir adds no separator,
// which would point to the root. Too long a result is cut.
void KitJoinPath(const char* dir, const char* name, char* out, size_t size) {
  size_t length = strlen(dir);
  bool separator = length > 0 && (dir[length - 1] == '\\' || dir[length - 1] == '/');
  snprintf(out, size, "%s%s%s", dir, (length == 0 || separator) ? "" : "\\", name);
}

bool KitAppendWhole(const char* dosName, const void* data, size_t length) {
  char path[kPathMax];
  if (!dosName || !dosName[0] || !KitHostPath(dosName, path, sizeof path)) return false;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ssize_t n = -1;
  // An EINTR means nothing was written, so trying again cannot double the line.
  while (ok && (n = write(fd, data, length)) < 0 && errno == EINTR) {
  }
  if (close(fd) != 0) ok = false;
  // A line written in two parts could be parted by another node's: one write or none.
  return ok && n == static_cast<ssize_t>(length);
}

// Only asks and creates nothing, so a later append can still fail.
bool KitCanAppend(const char* dosName) {
  char path[kPathMax];
  if (!dosName || !dosName[0] || !KitHostPath(dosName, path, sizeof path)) {
    Failed(dosName && dosName[0] ? "the name is too long" : "no name is given");
    return false;
  }
  struct stat st;
  if (stat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      Failed(S_ISDIR(st.st_mode) ? "it is a directory" : "it is no regular file");
      return false;
    }
    if (access(path, W_OK) == 0) return true;
    Failed(strerror(errno));
    return false;
  }
  if (errno != ENOENT) {
    Failed(strerror(errno));
    return false;
  }
  // Not there yet: the first line creates it, if its directory lets it.
  char directory[kPathMax];
  KitCopy(directory, sizeof directory, path);
  char* slash = strrchr(directory, '/');
  // For "/A.LOG" the slash itself is kept, as the directory is the root; "logs/A.LOG" is cut to
  // "logs".
  if (slash) slash[slash == directory ? 1 : 0] = '\0';
  if (access(slash ? directory : ".", W_OK | X_OK) == 0) return true;
  Failed(errno == ENOENT ? "its directory does not exist" : strerror(errno));
  return false;
}

bool KitReplaceFile(const char* dosName, const void* data, size_t length) {
  char path[kPathMax];
  if (!dosName || !dosName[0] || !KitHostPath(dosName, path, sizeof path)) return false;
  // Two bytes more than path, for the "./" put before a bare name: ReplaceWhole refuses a path
  // without a slash.
  char placed[kPathMax + 2];
  // The temporary file goes beside the file: a bare name lies in the current directory.
  snprintf(placed, sizeof placed, "%s%s", strchr(path, '/') ? "" : "./", path);
  return KitFileOs.Replace(placed, data, length, KitControl.Node);
}
