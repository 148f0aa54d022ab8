// The custom drop file: a drop file of the sysop's own design, described line by line in the
// configuration file for a BBS whose drop file the kit does not know.
#ifndef GATEWELL_SITEFILES_CUSTOMDROP_H
#define GATEWELL_SITEFILES_CUSTOMDROP_H

#include <cstddef>

// "CustomFileName": searches the drop-file directories for name and opens the first one found,
// resetting the caller's values. Ignored while one is open and after "LocalMode".
void CustomDropOpen(const char* name);
// "CustomFileLine": reads the next line of the open file and takes it as the named line type.
void CustomDropReadLine(const char* type);
// Closes the file once the configuration file has been read.
void CustomDropClose();
bool CustomDropIsOpen();

// Takes one line's text as the named line type (compared without case); unknown types and
// "Ignore" set nothing.
void CustomDropTakeLine(const char* type, const char* text);
// The line types "CustomFileLine" takes; null past the last.
const char* CustomDropLineTypeName(size_t index);
// JOHN DOE becomes John Doe: lower case, then upper case at the start and after each space.
void CustomDropNameCase(char* text);

#endif
