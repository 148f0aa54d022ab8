// The door kit: the one header through which a door reaches the caller, the local screen, the
// BBS's drop file, the sysop and the clock.
#ifndef GATEWELL_KIT_KIT_H
#define GATEWELL_KIT_KIT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

// Status-line styles that "Personality" can choose.
enum KitStatusStyle : uint8_t {
  KitStyleStandard,
  KitStyleRemoteAccess,
  KitStyleWildcat,
  KitStylePcBoard,
};

// The kit's control block: settings made before KitInit, the caller's and the site's values
// afterwards. Text fields are zero-terminated; their sizes are the limits plus one.
struct KitControlBlock {
  // Made by the door before KitInit.
  void (*ConfigReaderHook)(const char* fileName);  // null: no configuration file is read
  const char* ConfigFileName;                      // null: "door.cfg"
  void (*StatusStyleHook)();
  void (*BeforeChatHook)();
  void (*AfterChatHook)();
  char ProgramName[40];
  char StatusHelpText[80];  // bottom row of the standard style's help display

  // The caller.
  char UserName[36];
  char Alias[36];
  char Location[26];
  uint16_t Security;
  int16_t MinutesLeft;
  bool RIP;
  bool ANSI;
  bool AVATAR;
  bool PagePausing;
  bool ScreenClearing;  // off only when a drop file says so
  uint8_t ScreenLength;

  // The call.
  uint16_t Node;
  bool NodeSet;          // "Node" was given; TASK still wins
  uint8_t SerialPort;    // counted from 0; 255: none
  uint32_t ConnectRate;  // 0: a local call
  bool LocalCall;        // no caller's line: the terminal is the local screen and keyboard
  char SysopName[40];
  char SystemName[40];

  // The site (configuration file).
  char BBSDir[60];
  char DoorDir[80];
  char LogFileName[80];
  bool DisableLogging;
  int16_t PagingStart;  // minutes after midnight
  int16_t PagingEnd;
  uint16_t MaximumDoorTime;
  int16_t HeldBackMinutes;  // taken off by MaximumDoorTime, given back by KitExit
  bool SwappingDisable;
  char SwappingDir[80];
  bool SwappingNoEMS;
  uint32_t LockedBPS;          // 1: not set
  uint16_t InactivityTimeout;  // seconds
  uint8_t PageDuration;
  uint8_t ChatUserColour;
  uint8_t ChatSysopColour;
  uint8_t FileListTitleColour;
  uint8_t FileListNameColour;
  uint8_t FileListSizeColour;
  uint8_t FileListDescriptionColour;
  uint8_t FileListOfflineColour;
  uint8_t PagePromptColour;
  uint8_t PopupMenuTitleColour;
  uint8_t PopupMenuBorderColour;
  uint8_t PopupMenuTextColour;
  uint8_t PopupMenuKeyColour;
  uint8_t PopupMenuHighlightColour;
  uint8_t PopupMenuHighKeyColour;
  char Personality[33];
  KitStatusStyle StatusStyle;
  bool NoFossil;
  uint16_t PortAddress;  // 0: the port's usual address
  uint8_t PortIRQ;       // 0: the port's usual line
  uint16_t ReceiveBuffer;
  uint16_t TransmitBuffer;
  bool LocalMode;
  bool NoFIFO;
  uint8_t FIFOTriggerSize;

  // Set by the configuration reader when a custom drop file gave the caller's values.
  bool CustomDropFileRead;

  // The directory of the nodes' console sockets and state files; empty: the default.
  char ConsoleDir[80];
};

extern KitControlBlock KitControl;

// Session.
void KitInit();
// Finishes the start once the configuration has been read: drop file, time limit, defaults,
// status-line style, the caller's line. The configuration hook calls it; KitInit calls it when
// the hook did not.
void KitStartSession();
// Installed as StatusStyleHook: lets "Personality" choose the status-line style by name.
void KitStatusStyleSelector();
void KitKernel();
[[noreturn]] void KitExit(int errorLevel, bool hangUp);

// Watching a node from another terminal. The door names the door it hands the caller to, just
// before KitExit(200): the node's console shows it until the door menu starts again.
void KitNodeInDoor(const char* doorName);
// The console client: attaches this terminal to the node's console until the call ends or the
// sysop detaches; dir null or empty: the default directory. Returns the exit status.
int KitConsoleAttach(int node, const char* dir);
// Lists the nodes that have a caller on standard output; returns the exit status.
int KitListNodes(const char* dir);

// A message for the sysop in the system log; file: the file or socket concerned, or null.
void KitSysopLog(bool critical, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Output to the caller and the local screen.
void KitPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KitSetAttrib(uint8_t attribute);
void KitRepeat(char character, uint8_t count);
void KitClearScreen();
bool KitSendFile(const char* name);
bool KitSaveScreen(uint8_t* buffer);  // buffer of KitScreenImageSize bytes
void KitRestoreScreen(const uint8_t* buffer);
constexpr size_t KitScreenImageSize = 4004;

// Input from the caller.
void KitClearInput();
void KitInputString(char* buffer, int maxLength, unsigned char lowest, unsigned char highest);

// Colour descriptions ("bright white black"), shared by KitPrintf and the configuration file.
// Reads at most length characters of text (length < 0: to the terminating zero).
uint8_t KitColourDescription(const char* text, long length = -1);

// Files. Every file the door opens goes through KitHostPath, which turns a DOS name into a host
// path (backslashes, drive letters, case-insensitive matching).
bool KitHostPath(const char* dosName, char* path, size_t size);

enum KitFileStatus : uint8_t { KitFileOk, KitFileAccessDenied, KitFileFailed };
// Opens a stream with an fopen mode ("r", "rb", "a+t", "wb", ...). Without "b" the stream is in
// DOS text mode: CR LF reads as LF, a Ctrl-Z ends the file, LF is written as CR LF.
FILE* KitOpenFile(const char* dosName, const char* mode, KitFileStatus* status = nullptr);
// Opens for writing only, creating the file but keeping its content, positioned at its end.
FILE* KitOpenWriteKeep(const char* dosName, bool text, KitFileStatus* status = nullptr);
bool KitRemoveFile(const char* dosName);
bool KitChangeDir(const char* dosName);

// Directories searched for drop files, in order: BBSDir (when set), the current directory, then
// the directories of RA, QUICK, PCB and BBS (when set). Copies the index-th into dir; false past
// the last. The current directory is given as "".
bool KitDropDirectory(int index, char* dir, size_t size);
// Joins a directory and a file name with one backslash unless the directory already ends in one.
void KitJoinPath(const char* dir, const char* name, char* out, size_t size);

// Time.
// Calendar time in whole seconds.
time_t KitCalendarTime();
// Local time of day; weekday counts from Sunday (0).
void KitTimeOfDay(int* hour, int* minute, int* weekday = nullptr);
void KitPause(int milliseconds);

// Numbers the way C's strtol reads them, without its range error: leading white space, an
// optional sign, digits up to the first other character; none gives 0.
long KitDecimalValue(const char* text);

// A number the way configuration values are written: every character before the first decimal
// digit is skipped, then the digits are read; none gives 0. Keeps the low 32 bits.
uint32_t KitConfigNumber(const char* text);

// Bounded copy: always terminates, never writes past size bytes.
void KitCopy(char* destination, size_t size, const char* source);

#endif
