// The BBS's drop files: finding the one for this call, reading the caller's values from it and
// writing the values back at exit.
#ifndef GATEWELL_KIT_DROPFILE_H
#define GATEWELL_KIT_DROPFILE_H

#include "kit/kit.h"

// Reads the drop file of this call (DropFileName, else GATEWELL_DROPFILE), or else the first
// readable candidate of the search, with an EXITINFO.BBS of the same call beside it, into
// control. False when no drop file could be read.
bool DropFileRead(KitControlBlock* control);
// The drop file (or directory) the BBS named for this call; null when none was named.
const char* DropFileGiven(const KitControlBlock* control);
// The file the last DropFileRead took the caller's values from; "" when none.
const char* DropFileUsed();
// Why the last DropFileRead read nothing, for the sysop; file is the file concerned, or "".
const char* DropFileProblem(const char** file);
// Writes the caller's values back into the file read (EXITINFO.BBS, CHAIN.TXT, SFDOORS.DAT or
// DOOR.SYS); does nothing for the others or when none was read.
void DropFileWriteBack(const KitControlBlock* control);
// The DORINFO name of a node: DORINFO0.DEF to DORINFO9.DEF, DORINFOA.DEF to DORINFOZ.DEF for
// nodes 10 to 35, DORINFO1.DEF above.
void DropFileDorinfoName(unsigned node, char* name, size_t size);
// The name Synchronet gives a node's DORINFO, the node in hexadecimal (DORINFO10.DEF for node
// 16); false for the nodes where it is the name above, or has no hexadecimal form of two digits.
bool DropFileHexDorinfoName(unsigned node, char* name, size_t size);

#endif
