/*
 * Makes the kit's early call before LoopMain, whose result becomes the exit status.
 */
#include "kit/kit.h"
#include "loop/loop.h"

int main(int argc, char** argv) {
  KitSuperviseEarly();
  return LoopMain(argc, argv);
}
