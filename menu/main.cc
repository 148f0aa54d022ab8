#include "menu/gatewell.h"

int main(int argc, char** argv) {
  return GatewellMain(argc, argv);
}
