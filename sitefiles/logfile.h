// The log file: one line for each hand-off to a door and each return from one.
#ifndef GATEWELL_SITEFILES_LOGFILE_H
#define GATEWELL_SITEFILES_LOGFILE_H

void AppendReturnLine();
void AppendHandOffLine(const char* doorName, bool retryWriteOnly);

#endif
