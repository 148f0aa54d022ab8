// The BBS's drop files: finding the one for this call, reading the caller's values from it and
// writing the values back at exit.
#ifndef GATEWELL_KIT_DROPFILE_H
#define GATEWELL_KIT_DROPFILE_H

#include "kit/kit.h"

// Searches the drop-file candidates and reads the first readable one (with an EXITINFO.BBS
// beside it) into control. False when no drop file could be read.
bool DropFileRead(KitControlBlock* control);
// Writes the caller's values back into the file read (EXITINFO.BBS, CHAIN.TXT, SFDOORS.DAT or
// DOOR.SYS); does nothing for the others or when none was read.
void DropFileWriteBack(const KitControlBlock* control);
// The DORINFO name of a node: DORINFO0.DEF to DORINFO9.DEF, DORINFOA.DEF to DORINFOZ.DEF for
// nodes 10 to 35, DORINFO1.DEF above.
void DropFileDorinfoName(unsigned node, char* name, size_t size);

#endif
