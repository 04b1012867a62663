#include "ovcore-comm.h"

void StartSNMPAgent() {}

void StopSNMPAgent() {}
