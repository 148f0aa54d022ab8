#include "sitefiles/diagnostic.h"

SiteNoteHook SiteDiagnostic = nullptr;
