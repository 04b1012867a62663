// The traps the server lost, as counted where each was lost; their sum is
// GetDroppedSnmpTrapCount (ovcore-comm-traffic.h).
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// By the trap port's reader: datagrams the kernel dropped from a full
// receive queue (as it reports them for our sockets) and datagrams the
// hand-off to the decoder had no room for.
void CountTrapsDroppedByKernel(uint64_t count);
void CountTrapsDroppedAtHandOff(uint64_t count);
uint64_t GetTrapsDroppedByKernel();
uint64_t GetTrapsDroppedAtHandOff();
// By the trap log writer: a row the database refused.
void CountTrapsRefusedByDatabase();
