/*
 * Makes the kit's early signal call before GatewellMain, whose result is returned.
 */
#include "kit/kit.h"
#include "menu/startup.h"

int main(int argc, char** argv) {
  KitSignalsEarly();
  return GatewellMain(argc, argv);
}
