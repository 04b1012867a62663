// The poll manager's cases: the scan with nothing due beside a bare walk
// over the same objects, and the start of many status polls due at once.
#pragma once

#include "bench-median-reporter.h"

#include <atomic>
#include <cstdint>

// Every operator new of the process counts here.
extern std::atomic<uint64_t> g_allocations;

static constexpr int SCAN_OBJECTS = 100000;
static constexpr int DUE_STATUS_POLLS = 20000;

// Fills the object index with SCAN_OBJECTS objects of every poll type, all
// just polled, and runs the first scan, which looks at each once.
void PrepareScanObjects();
void ScanWithNothingDue(benchmark::State &state);
// The same after a change of a server-wide interval before each scan, which
// makes it run every object's due checks.
void ScanCheckingEveryObject(benchmark::State &state);
void BareWalk(benchmark::State &state);
// Allocations of one scan with nothing due.
uint64_t AllocationsPerScan();
// Empties the index, fills it with DUE_STATUS_POLLS objects whose status
// poll does nothing and has never run, and returns the seconds from the
// start of one scan until the last of their polls started.
double SecondsToStartDueStatusPolls();
