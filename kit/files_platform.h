// The file-system seam (kit/files_posix.cc): opening a file, and for the drop files a
// directory's names, what a file is, its absolute path and replacing it whole. Tests replace
// these to refuse opens, or to see or fail the write-back without touching a disk.
#ifndef GATEWELL_KIT_FILES_PLATFORM_H
#define GATEWELL_KIT_FILES_PLATFORM_H

#include <cstddef>
#include <ctime>

enum KitFileKind : unsigned char { KitKindMissing, KitKindRegular, KitKindDirectory, KitKindOther };

struct KitFileFacts {
  KitFileKind kind;
  timespec modified;
  int error;  // errno of a missing file (a dangling link: ENOENT)
};

struct KitFileOps {
  // open(2) on a host path: the descriptor, or -1 with errno.
  int (*Open)(const char* path, int flags, int mode);
  // Hands each name of the directory ("" is the current one) but "." and ".." to each, in the
  // directory's order; false when it cannot be read.
  bool (*List)(const char* hostDir, void (*each)(const char* name, void* context), void* context);
  // Follows symbolic links.
  void (*Facts)(const char* hostPath, KitFileFacts* facts);
  // The path with links resolved; false when it does not exist.
  bool (*AbsolutePath)(const char* hostPath, char* out, size_t size);
  // The path as the sysop can find it: resolved where it exists, else joined to the current
  // directory.
  void (*ShownPath)(const char* hostPath, char* out, size_t size);
  // Writes data to a temporary file of this node beside path, then renames it over path, so
  // that path is always the old or the whole new file. A temporary file that an earlier,
  // killed write-back of the same node left behind is removed first.
  bool (*Replace)(const char* hostPath, const void* data, size_t length, unsigned node);
};

extern KitFileOps KitFileOs;

#endif
