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

// The caller's terminal. A drop file says which of ANSI, AVATAR and RIPscrip it takes, each on
// its own; every set of them is a kind, so that a caller gets what the drop file said. Ascii to
// Rip are the terminals a sysop names; the others only come from drop files.
enum class KitTerminalKind : uint8_t {
  Ascii,
  Ansi,
  Avatar,         // AVATAR, which shows ANSI too
  Rip,            // RIPscrip over ANSI
  AvatarOnly,     // AVATAR without ANSI
  RipAscii,       // RIPscrip without ANSI (TRIBBS.SYS over a plain drop file)
  RipAvatar,      // RIPscrip, AVATAR and ANSI (EXITINFO.BBS of RA 2)
  RipAvatarOnly,  // RIPscrip and AVATAR without ANSI
};
constexpr unsigned KitTerminalKinds = 8;
// What a drop file says of the caller's terminal: any set of these.
constexpr unsigned KitGraphicsAnsi = 1, KitGraphicsAvatar = 2, KitGraphicsRip = 4;
// The kind for a set of KitGraphics.
KitTerminalKind KitTerminalOf(unsigned graphics);
// Whether the kind's terminal takes graphic (with AVATAR or RIPscrip, ANSI is a graphic of its
// own: the drop file says whether it comes too).
bool KitTerminalTakes(KitTerminalKind kind, unsigned graphic);
// The kind with graphic added or taken away, the rest as it was.
KitTerminalKind KitTerminalWith(KitTerminalKind kind, unsigned graphic, bool on);
// The kind as the sysop names it: "ASCII", "ANSI", "AVATAR" or "RIP", the most it takes.
const char* KitTerminalName(KitTerminalKind kind);
// Whether a sysop names the kind (`gatewell --check --ascii` ...), not only a drop file.
bool KitTerminalNamed(KitTerminalKind kind);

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
  // The drop file of this call (a file, or the directory the BBS writes it to); null: the
  // environment variable GATEWELL_DROPFILE, else the search of the drop-file directories.
  const char* DropFileName;
  // The node the command line names (the loop's /N:), the same the loop puts in TASK; 0: none.
  uint16_t CommandLineNode;

  // The caller.
  char UserName[36];
  char Alias[36];
  char Location[26];
  uint16_t Security;
  int16_t MinutesLeft;
  KitTerminalKind Terminal;
  bool PagePausing;
  bool ScreenClearing;  // off only when a drop file says so
  uint8_t ScreenLength;

  // The call.
  uint16_t Node;
  bool NodeSet;          // "Node" was given; TASK still wins
  uint8_t SerialPort;    // counted from 0; 255: none
  uint32_t ConnectRate;  // 0: a local call
  bool LocalCall;        // no caller's line: the terminal is the local screen and keyboard
  uint8_t CommType;      // DOOR32.SYS line 1: 0 local or standard streams, 1 serial, 2 socket
  int32_t CommHandle;    // DOOR32.SYS line 2 or /T: the socket's descriptor; -1: none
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
  bool SocketTelnet;       // the caller's socket carries telnet
  bool CallerUTF8;         // the caller's line carries UTF-8 (not to RIP or AVATAR terminals)
  uint8_t SyslogFacility;  // the system log's facility code (16..23: local0..local7); 0: user

  // Set by the configuration reader when a custom drop file gave the caller's values.
  bool CustomDropFileRead;

  // The directory of the nodes' console sockets and state files; empty: the default.
  char ConsoleDir[80];
};

extern KitControlBlock KitControl;

// Session.
// The first line of main: keyboard signals ignored, hang-up and termination signals held for
// the line's waits, from the first instruction on.
void KitSignalsEarly();
// Starts the session: the kit reset, its defaults, StatusStyleHook, ConfigReaderHook with
// ConfigFileName (or "door.cfg"), then KitStartSession unless the hook called it.
void KitInit();
// Finishes the start once the configuration has been read: drop file, time limit, defaults,
// status-line style, the caller's line. The configuration hook calls it; KitInit calls it when
// the hook did not. Without a drop file (LocalMode and a custom drop file need none) the run
// ends with a critical error on standard error.
void KitStartSession();
// Installed as StatusStyleHook: lets "Personality" choose the status-line style by name.
void KitStatusStyleSelector();
// The style names "Personality" takes, in the order of KitStatusStyle; null past the last.
const char* KitStatusStyleName(size_t index);
// Services the kit once, waiting up to 100 ms for keys: takes typed keys, counts down the time
// left and the inactivity time-out, and ends the call when one runs out or carrier is lost.
void KitKernel();
// Ends the run with errorLevel: output flushed, held-back minutes given back, the start
// directory entered again, the drop file written back, the terminal restored. hangUp is
// accepted and ignored: the BBS drops the line when the process ends.
[[noreturn]] void KitExit(int errorLevel, bool hangUp);
// Gives the caller time to read the last line: waits until a key comes (it stays typed ahead),
// or milliseconds pass, while the kit is serviced (a hang-up ends the run as always).
void KitHoldLine(int milliseconds);
// Ends the run as the kit's own critical errors do: "Critical Error [program]: text" to the
// caller, kept on the screen for a moment (until a key or a hang-up), the sysop's copy with
// file and reason in the system log, then KitExit with status 0.
[[noreturn]] void KitCriticalError(const char* text, const char* file, const char* reason);

// Watching a node from another terminal. The door names the door it hands the caller to, just
// before KitExit(200): the node's console shows it until the door menu starts again.
void KitNodeInDoor(const char* doorName);
// The console client: attaches this terminal to the node's console until the call ends or the
// sysop detaches; dir null or empty: the default directory of the door directory (the current
// one). The directory and the node's socket must be the BBS's user's: user (a name or number)
// names that user; null: the console's own, and for root the owner of the door directory.
// Returns the exit status.
int KitConsoleAttach(int node, const char* dir, const char* user);
// Lists the nodes that have a caller on standard output, trusting dir as the console does;
// returns the exit status.
int KitListNodes(const char* dir, const char* user);

// A message for the sysop in the system log; file: the file or socket concerned, or null.
void KitSysopLog(bool critical, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Output to the caller and the local screen.
// printf, cut at 511 bytes, with two colour codes: `description` (as KitColourDescription
// reads it; without the closing backquote it runs to the end) and @ followed by an attribute
// byte (@ and 0xFF change nothing). The codes are never sent as text.
void KitPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Makes attribute current with the codes the caller's terminal takes (AVATAR, else ANSI), only
// what differs from the one last sent (nothing when it is current); nothing at all for a
// plain-text caller.
void KitSetAttrib(uint8_t attribute);
// The codes of a screen file that make attribute wanted current after last (-1: not known):
// AVATAR's when avatar, else ANSI's; nothing when it is current.
size_t KitAttribCodes(int last, uint8_t wanted, bool avatar, char* out, size_t size);
// Sends character count times: one repeat code to an AVATAR caller.
void KitRepeat(char character, uint8_t count);
// Form feed (the RIPscrip reset first for a RIP caller), unless ScreenClearing is off.
void KitClearScreen();
// Sends a display file; false when none opens. A name with a dot is the file itself; without
// one, the first of name.RIP (RIP caller), .AVT (AVATAR), .ANS (ANSI) and .ASC that opens.
// A RIPscrip file goes to the caller only, the local screen shows the next variant or a notice.
// Ctrl-Z ends the file; Ctrl-C, Ctrl-K or Ctrl-X stops it; Ctrl-S holds it until the next key,
// which may stop it. Other keys stay typed ahead. With PagePausing a file that is not RIPscrip
// waits every ScreenLength - 1 lines, when more follows, at "Continue? [Y/n/=]": n or a stop
// key stops, = sends the rest without pausing, any other key goes on.
bool KitSendFile(const char* name);
// Copies the local screen into buffer (KitScreenImageSize bytes); false unless the output
// window spans all 80 columns.
bool KitSaveScreen(uint8_t* buffer);
// Puts a saved screen back, and draws it anew on the caller's terminal.
void KitRestoreScreen(const uint8_t* buffer);
constexpr size_t KitScreenImageSize = 4004;

// Input from the caller.
// Drops the keys typed ahead, those still on their way too.
void KitClearInput();
// Reads a line up to Enter into buffer (maxLength + 1 bytes, always terminated). Keys from
// lowest to highest are taken while there is room and echoed; Backspace and Delete erase the
// last one ("\b \b"); every other key is ignored. Enter is echoed as CR LF and not stored.
void KitInputString(char* buffer, int maxLength, unsigned char lowest, unsigned char highest);

// Colour descriptions ("bright white black"), shared by KitPrintf and the configuration file.
// Reads at most length characters of text (length < 0: to the terminating zero). understood (when
// given) is cleared by a word that is no colour word, or by a text without words.
uint8_t KitColourDescription(const char* text, long length = -1, bool* understood = nullptr);

// Files. Every file the door opens goes through KitHostPath, which turns a DOS name into a host
// path (backslashes, drive letters, case-insensitive matching).
bool KitHostPath(const char* dosName, char* path, size_t size);

// Access denied (EACCES, EPERM) is final; busy (EBUSY, ETXTBSY, EAGAIN) may pass with a wait.
enum KitFileStatus : uint8_t { KitFileOk, KitFileAccessDenied, KitFileFailed, KitFileBusy };
// Opens a stream with an fopen mode ("r", "rb", "a+t", "wb", ...). Without "b" the stream is in
// DOS text mode: CR LF reads as LF, a Ctrl-Z ends the file, LF is written as CR LF.
FILE* KitOpenFile(const char* dosName, const char* mode, KitFileStatus* status = nullptr);
// Opens for writing only, creating the file but keeping its content, positioned at its end.
FILE* KitOpenWriteKeep(const char* dosName, bool text, KitFileStatus* status = nullptr);
// Why the last KitOpenFile or KitOpenWriteKeep that failed did, in the system's words.
const char* KitFileError();
// The path of a file as the sysop finds it: absolute, links resolved where it exists.
void KitShownPath(const char* dosName, char* out, size_t size);
enum KitCopyResult : uint8_t {
  KitCopyOk,
  KitCopySourceFailed,  // the file copied from cannot be opened
  KitCopyTargetFailed,  // nothing can be created beside the target: its directory is not writable
  KitCopyWriteFailed,   // a write, the flush to the disk, the close or the rename failed
};
// Copies a file byte for byte so that the target is whole or not there: a temporary file beside
// it, every write checked, flushed to the disk, then renamed over it. On failure the target is
// as it was and KitFileError says why.
KitCopyResult KitCopyFileWhole(const char* fromDosName, const char* toDosName);
// True when the file was removed.
bool KitRemoveFile(const char* dosName);
// True when the directory became the current one.
bool KitChangeDir(const char* dosName);

// Appends the bytes with one write on a file opened for appending (created if missing), so
// that lines of nodes writing at once never mix; false unless all of them were written.
bool KitAppendWhole(const char* dosName, const void* data, size_t length);
// Writes the file whole: a temporary file of this node beside it, then a rename, so that the
// name always holds the old or the whole new file; false when that failed.
bool KitReplaceFile(const char* dosName, const void* data, size_t length);
// Whether KitAppendWhole could write the file (or create it), asked without writing anything;
// when not, KitFileError says why.
bool KitCanAppend(const char* dosName);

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
// Local date and time of t as ISO 8601 with the offset: "2026-12-26T01:35:07+01:00".
void KitIsoLocalTime(time_t t, char* out, size_t size);
// Flushes the output, then sleeps without reading keys.
void KitPause(int milliseconds);

// Where a session's node number comes from.
enum class KitNodeSource : uint8_t { Task, Configuration, Default, CommandLine };
// Sets control->Node as a session does: TASK from the environment, else "Node" of the
// configuration, else CommandLineNode, else 1.
KitNodeSource KitChooseNode(KitControlBlock* control);

// Numbers the way C's strtol reads them, without its range error: leading white space, an
// optional sign, digits up to the first other character; none gives 0.
long KitDecimalValue(const char* text);

// A number the way configuration values are written: every character before the first decimal
// digit is skipped, then the digits are read; none gives 0. Keeps the low 32 bits.
uint32_t KitConfigNumber(const char* text);

// The sysop's copy of a critical error or warning: to the system log (identity "gatewell",
// with the node and file, the file concerned or null), else appended to gatewell.err in the
// start directory. Never to the caller.
void KitSysopLog(bool critical, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// For the site check, which writes nothing: while muted, the sysop's messages are dropped.
void KitSysopLogMute(bool mute);
// For the sysop's own commands (not a door run, whose standard error is the caller's screen):
// a message that neither the system log nor gatewell.err takes is said on standard error, once.
void KitSysopLogTellLoss(bool tell);
// For the site check: whether a run's messages would reach the system log or gatewell.err in
// the start directory, tried without sending or writing anything; where they would go, or why
// they would be lost, in why.
bool KitSysopLogWouldReach(char* why, size_t size);

// Bounded copy: always terminates, never writes past size bytes.
void KitCopy(char* destination, size_t size, const char* source);
// Bounded copy for the sysop's eyes: text from a caller or a site file with every control
// character made visible, so that it cannot move the sysop's cursor, clear the screen or retitle
// the terminal. C0 and DEL become ^@ to ^_ and ^?, a raw C1 byte (0x80 to 0x9F outside a UTF-8
// sequence) \xNN, U+0080 to U+009F in UTF-8 \u00NN; everything else is copied as it is. An
// escape is never cut in half. destination and source do not overlap.
void KitVisible(char* destination, size_t size, const char* source);

// Code page 437 text as UTF-8, cut before a character that does not fit.
void KitUtf8FromCp437Text(const char* in, char* out, size_t size);
// UTF-8 text as code page 437; a character the code page lacks, or a broken one, is dropped.
void KitCp437FromUtf8Text(const char* in, char* out, size_t size);
// The length of the UTF-8 character a byte starts: 1 for ASCII, 0 for a byte that starts none.
size_t KitUtf8Length(uint8_t lead);
// One whole UTF-8 character of length bytes: false when it is no well-formed character; else its
// code page 437 byte in *cp437, 0 when the code page lacks it (the glyphs of control bytes count
// as lacking).
bool KitUtf8ToCp437Char(const uint8_t* bytes, size_t length, uint8_t* cp437);

// Character classes of DOS text, the same in every locale: a blank is a space or a tab, and
// only a to z have capitals.
bool KitIsBlank(char c);
char KitUpper(char c);

// For the site check (`gatewell --check`), which reads as a run would and writes nothing.
// The file KitSendFile would send for name with the caller's modes as they stand; false: none.
bool KitDisplayFileName(const char* name, char* found, size_t size);
// Calls each(name, context) for every entry of a directory ("" the current one), "." and ".."
// left out; false when it cannot be read.
bool KitListDirectory(const char* dosDir, void (*each)(const char* name, void* context),
                      void* context);
// The drop file a call would read and the values it gives, with the same search and readers as
// a run (node, BBSDir and the call's DropFileName or GATEWELL_DROPFILE from control): control
// gets the values, path the file's name. False when none in reach; path then says in words
// where a call would look.
bool KitDropFileProbe(KitControlBlock* control, char* path, size_t size);
// Output meant for the caller goes to standard output as the sysop's terminal shows it: code
// page 437 as UTF-8, escape codes unchanged. No key is read and no terminal mode changes.
// Colours and moves go only to a terminal; a file or pipe gets the text alone.
void KitPreviewStart();
// Bytes of a screen file shown the same way, after KitPreviewStart and after what the kit still
// holds.
void KitPreviewBytes(const void* data, size_t length);

// Supervising a call's programs one after another (the outer loop): the BBS's hang-up and
// termination signals are taken here, passed on to the program that runs, and end the call
// within a second, whether the BBS started the loop with them ignored or not.
// The first line of the supervisor's main: hang-up, termination and child signals held from the
// first instruction on, to be taken only by KitSuperviseRun; keyboard signals ignored.
void KitSuperviseEarly();
struct KitProgram {
  const char* const* argv;  // argv[0] is looked up on the PATH when it holds no slash
  const char* dir;          // where it starts; null: the current directory
  // The program holds hang-up signals itself from its first instruction: they stay blocked
  // across the start, so that one sent in its first moments waits for it instead of killing it.
  bool holdsHangUps;
  // A process group of its own, the terminal's foreground while it runs, so that a signal passed
  // on reaches whatever it starts (a door's shell and the door).
  bool ownGroup;
  int socket;  // >= 0: the caller's socket, its standard input and output and GATEWELL_SOCKET
};
// Runs the program to its end: its exit status, 128 + the signal that ended it, 127 when it
// could not start. A hang-up signal while it runs is passed on; a program still there 0.5 s
// later gets SIGTERM, at 0.9 s SIGKILL.
int KitSuperviseRun(const KitProgram& program);
// True once the BBS's hang-up or termination signal has come.
bool KitSuperviseHungUp();
// The directory of the running program file itself, links resolved.
bool KitOwnDirectory(char* dir, size_t size);
bool KitIsExecutable(const char* path);
// The environment: null when not set; setting fails only without memory.
const char* KitEnvironment(const char* name);
bool KitSetEnvironment(const char* name, const char* value);
// The descriptor a /T: value names: a plain decimal number (-1: none); anything else INT32_MIN.
int32_t KitSocketHandle(const char* text);
// The caller's socket of a call, as a run finds it: the /T: value when given (null: none), else
// a DOOR32.SYS of comm type 2 read from the call's drop file (control's Node and DropFileName).
// -1 unless the handle is an open socket.
int KitCallSocket(KitControlBlock* control, const char* handleOption);

#endif
