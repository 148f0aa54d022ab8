// gatewell-loop, the outer loop: the door command a BBS runs for one caller.
#ifndef GATEWELL_LOOP_LOOP_H
#define GATEWELL_LOOP_LOOP_H

// Runs Gatewell, after status 200 the door it handed over (temp<NODE>.bat), then Gatewell again;
// returns the status that ends the call.
int LoopMain(int argc, char** argv);

#endif
