#include "ovcore-comm.h"

void StartSnmpTrapReceiver() {}

void StopSnmpTrapReceiver() {}

void StartSNMPAgent() {}

void StopSNMPAgent() {}

void StartSyslogServer() {}

void StopSyslogServer() {}

void StartWindowsEventProcessing() {}

void StopWindowsEventProcessing() {}
