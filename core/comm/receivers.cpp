#include "ovcore-comm.h"

void LoadTrapMappings() {}

void StartSnmpTrapReceiver() {}

void StopSnmpTrapReceiver() {}

void StartSNMPAgent() {}

void StopSNMPAgent() {}

void StartWindowsEventProcessing() {}

void StopWindowsEventProcessing() {}
