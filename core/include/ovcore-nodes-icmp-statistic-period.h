// A change of "ICMP.StatisticPeriod" resizes the ICMP statistics collectors
// of every node; the handler is registered with the kernel's configuration
// change dispatcher at start-up.
//
// Thread-safety: register once at start-up; the handler runs on the thread
// that changes the variable.
#pragma once

void RegisterIcmpStatisticPeriodHandler();
