// The sysop's own text files (the door list, the configuration file) as code page 437. Files
// edited on Linux are UTF-8: a file that is well-formed UTF-8 with characters outside ASCII is
// read as UTF-8 and turned into code page 437; any other file is code page 437 already.
#ifndef GATEWELL_SITEFILES_SITETEXT_H
#define GATEWELL_SITEFILES_SITETEXT_H

#include <cstdio>

struct SiteText {
  FILE* file;
  bool utf8;
  // The first character of the last piece read that code page 437 lacks (read as "?"), as
  // UTF-8; "" when none.
  char lacking[5];
};

// Reads the whole file to tell which it is, then goes back to its start.
void SiteTextBegin(FILE* file, SiteText* text);
// As fgets, over the text as code page 437.
char* SiteTextGets(char* line, int size, SiteText* text);
// After a piece that filled the buffer: true when the file goes on.
bool SiteTextMoreFollows(SiteText* text);

#endif
