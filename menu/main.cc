#include "kit/kit.h"
#include "menu/gatewell.h"

int main(int argc, char** argv) {
  KitSignalsEarly();
  return GatewellMain(argc, argv);
}
