/*
 * Holds the listener behind SiteReport and peeks ahead in streams.
 */
#include "sitefiles/diagnostic.h"

SiteNoteHook SiteDiagnostic = nullptr;

bool SiteMoreFollows(FILE* file) {
  int c = getc(file);
  if (c == EOF) return false;
  ungetc(c, file);
  return true;
}
