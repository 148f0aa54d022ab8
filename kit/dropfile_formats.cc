// The drop-file formats Gatewell reads, one row each: the name a BBS gives the file, its reader
// and the lines the write-back edits. The order is the search's among files written at once.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "kit/dropfile_internal.h"

const DropFormat kDropFormats[] = {
    // name, named for the node, reader, {security, seconds, minutes} written back
    {"DORINFO1.DEF", true, ReadDorinfo, {0, 0, 0}},
    {"CHAIN.TXT", false, ReadChainTxt, {11, 16, 0}},
    {"SFDOORS.DAT", false, ReadSfDoors, {11, 0, 7}},
    {"DOOR.SYS", false, ReadDoorSys, {15, 18, 19}},
    {"CALLINFO.BBS", false, ReadCallInfo, {0, 0, 0}},
    {"DOOR32.SYS", false, ReadDoor32, {0, 0, 0}},
};

const int kDropFormatCount = sizeof kDropFormats / sizeof kDropFormats[0];

namespace {

bool EndsWith(const char* text, size_t length, const char* suffix) {
  size_t n = strlen(suffix);
  return length >= n && strncasecmp(text + length - n, suffix, n) == 0;
}

// DORINFO, one or two letters or digits of the node (Synchronet's are hexadecimal), .DEF.
bool NamesADorinfo(const char* text, size_t length) {
  for (size_t digits = 1; digits <= 2; ++digits) {
    size_t name = 7 + digits + 4;
    if (length < name || !EndsWith(text, length, ".DEF")) break;
    const char* start = text + length - name;
    if (strncasecmp(start, "DORINFO", 7) == 0 && isalnum(static_cast<unsigned char>(start[7])) &&
        isalnum(static_cast<unsigned char>(start[6 + digits]))) {
      return true;
    }
  }
  return false;
}

}  // namespace

const DropFormat* DropFormatNamed(const char* text) {
  size_t length = strlen(text);
  for (const DropFormat& format : kDropFormats) {
    if (format.namedForNode ? NamesADorinfo(text, length) : EndsWith(text, length, format.name)) {
      return &format;
    }
  }
  return nullptr;
}

bool DropFormatWrittenBack(const DropFormat& format) {
  return format.writtenBack.security || format.writtenBack.seconds || format.writtenBack.minutes;
}
