// The server's script functions that stand with device communication: SNMP
// requests through a transport the script holds, beside the MIB tree's
// display hints, the syslog parser's rule counters and the agent packages.
// Argument faults are script errors; failures of the device are ordinary null
// or false results.
//
// Thread-safety: the handlers run on the thread of the VM that calls them
// and block it for the whole exchange.
#pragma once

class OVSL_Value;
class OVSL_VM;

// SNMPGet(transport, oid), SNMPGetValue(transport, oid),
// SNMPSet(transport, oid, value[, dataType]), SNMPWalk(transport, root).
int F_SNMPGet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SNMPGetValue(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SNMPSet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SNMPWalk(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// A counter of the named rule of the syslog parser, -1 without a parser or
// such a rule; an optional object or object identifier follows the name.
int F_GetSyslogRuleCheckCount(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetSyslogRuleMatchCount(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The agent packages.
int F_GetAvailablePackages(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
