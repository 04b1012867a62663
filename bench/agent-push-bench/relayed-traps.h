// Relayed SNMP traps: the same encoded traps sent to the test agent's relay
// port, whence they reach the server's agent connection and the trap
// receiver's queue, and to the snmptrapd of scripts/snmpd-test-server.sh;
// prints the rates and their ratio (goal: at least 0.5 of snmptrapd's).
#pragma once

class TestAgent;

void RunRelayedTrapCases(TestAgent &agent, int repetitions, int packets);
