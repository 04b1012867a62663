// The alarm writer: one thread that stores the snapshots of alarm changes
// in table alarms, many alarms to a transaction, each alarm's in the order
// they were queued (of several snapshots of one alarm waiting together only
// the last is written, as it holds the whole row). A row the database refuses holds back only its own alarm:
// that alarm is tried again after pauses that double up to a ceiling, and
// when it is still refused after the longest pause, its snapshots, then and
// later, are parked in the dead-letter log of the data folder, so the other
// alarms keep being written. While the database cannot be reached at all
// the whole batch waits with the same pauses and nothing is parked. A
// deletion of an alarm drops what is held back of it and deletes its row
// after the snapshots queued before it.
//
// Thread-safety: any thread queues; start and stop run on the thread that
// starts and stops the alarm manager.
#pragma once

#include "ovcore-events-alarms.h"

#include <cstddef>
#include <cstdint>

struct AlarmWriterPauses
{
   uint32_t firstMs;
   uint32_t longestMs;
};

// The pauses of later runs of the writer; 1 s doubling to 60 s unless a
// test chooses shorter ones.
void SetAlarmWriterPauses(const AlarmWriterPauses &pauses);

void StartAlarmWriter();
// Queues the stop marker behind what is queued and waits for the writer;
// what could not be written by then is parked.
void StopAlarmWriter();

// Snapshots waiting in the queue or held back for another attempt.
size_t GetAlarmWriterBacklog();
