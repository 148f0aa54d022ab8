// The program: the command line, the kit's start-up, the return from a door, the door list and
// TRIBBS.SYS, then the menu cycle.
#ifndef GATEWELL_MENU_STARTUP_H
#define GATEWELL_MENU_STARTUP_H

int GatewellMain(int argc, char** argv);

#endif
