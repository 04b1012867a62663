#include "ovcore-events.h"

void InitEventForwarders() {}

void ShutdownEventForwarders() {}
