// The log file: one line for each hand-off to a door and each return from one.
#ifndef GATEWELL_SITEFILES_LOGFILE_H
#define GATEWELL_SITEFILES_LOGFILE_H

// The log's name, copied (cut to 79 characters): the lines go to it from then on.
void LogFileUse(const char* name);
void AppendReturnLine();
void AppendHandOffLine(const char* doorName, bool retryWriteOnly);

#endif
