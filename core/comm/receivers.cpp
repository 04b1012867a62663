#include "ovcore-comm.h"

void StartSNMPAgent() {}

void StopSNMPAgent() {}

void StartWindowsEventProcessing() {}

void StopWindowsEventProcessing() {}
