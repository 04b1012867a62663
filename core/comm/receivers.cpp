#include "ovcore-comm.h"

void StartSNMPAgent() {}

void StopSNMPAgent() {}

void StartSyslogServer() {}

void StopSyslogServer() {}

void StartWindowsEventProcessing() {}

void StopWindowsEventProcessing() {}
