#include "kit/sysop.h"

int SysopFilterKeys(uint8_t*, int count) { return count; }

void SysopService() {}

void SysopDrawStatus() {}
