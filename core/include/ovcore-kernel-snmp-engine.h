// The server's own SNMP identity: the engine the trap receiver, the
// built-in agent and the trap forwarder present to devices, and the
// enterprise number under which its own objects lie.
//
// Thread-safety: any thread; the engine is read from the configuration on
// each call.
#pragma once

#include <cstdint>

class SNMP_Engine;

// The system's private enterprise number: the first part of the default
// engine ID and the branch of the built-in agent's sysObjectID.
constexpr uint32_t SYSTEM_ENTERPRISE_NUMBER = 57163;

// The engine of "SNMP.EngineId" (hexadecimal, colons ignored), or the
// system's default one when that gives no byte; boots and time 0.
SNMP_Engine GetLocalSnmpEngine();
