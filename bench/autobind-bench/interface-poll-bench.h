// The status poll of one node's 48 interfaces over the loopback interface
// status snmpd beside snmpbulkwalk of ifTable on the same agent.
#pragma once

// Prints the medians and the ratio; 0 once the cases ran, 1 when they could
// not be set up.
int RunInterfacePollBench(char *programName);
