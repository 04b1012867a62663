#include "ovcore-events-downtime.h"

void StartDowntime(uint32_t, String) {}

void EndDowntime(uint32_t, String) {}
