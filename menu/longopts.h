// The commands of the command line that are not a door session: arguments whose second
// character is "-" (--help, --version), which belong to no option of a door run.
#ifndef GATEWELL_MENU_LONGOPTS_H
#define GATEWELL_MENU_LONGOPTS_H

// Runs the command when the command line names one, before the kit starts: true, with the
// exit status in *status. False for a door run.
bool RunLongOption(int argc, char** argv, int* status);

#endif
