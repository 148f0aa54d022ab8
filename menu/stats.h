// `gatewell --stats`: the usage log's tables for a terminal or a script, and the "Top doors"
// bulletin.
#ifndef GATEWELL_MENU_STATS_H
#define GATEWELL_MENU_STATS_H

// Gets the whole command line, --stats among it; returns the exit status.
int StatsCommand(int argc, const char* const* argv);

#endif
