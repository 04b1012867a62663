// What a node sends the server unasked, counted: its syslog messages and
// their code page, its SNMP traps with the trap flood check's own figures,
// and when a trap refused for its credentials was last reported.
//
// Thread-safety: a member of its node, under the node's mutex; the trap
// flood check's atomic members are updated without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

struct NodeReceivedMessages
{
   int64_t syslogMessageCount = 0;
   // Empty: the server's default.
   char syslogCodepage[16] = "";
   int64_t snmpTrapCount = 0;
   // The trap count at the last flood check, its time and the consecutive
   // checks above the threshold.
   std::atomic<int64_t> trapLastTotal{0};
   std::atomic<time_t> trapLastCheck{0};
   std::atomic<uint32_t> trapBusyChecks{0};
   time_t lastTrapAuthFailureReport = 0;
};
