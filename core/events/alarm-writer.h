// The alarm writer: one thread that stores the snapshots of alarm changes
// in table alarms, many alarms to a transaction, each alarm's in the order
// they were queued (of several snapshots of one alarm waiting together only
// the last is written, as it holds the whole row). A row the database
// refuses holds back only its own alarm, so the other alarms keep being
// written: that alarm is tried again after pauses that double up to a
// ceiling, and when it is still refused after the longest pause it is
// parked: tried again after each longest pause for as long as it takes,
// with its later changes, its snapshots kept in the dead-letter log of the
// data folder too, and a configuration error event raised at each refusal,
// so an operator learns that changes wait. While the database cannot be
// reached at all the whole batch waits with the same pauses. What is
// parked or unwritten at a stop stays in the log, which the next start
// writes first. A deletion of an alarm drops what is held back of it and
// deletes its row after the snapshots queued before it.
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

// Writes what the dead-letter log holds, once, and leaves in it what the
// database still refuses; run before the alarms are loaded, so they load
// as their last changes left them.
void ApplyAlarmDeadLetters();

// Starts the thread, which takes up the dead-letter log first.
void StartAlarmWriter();
// Queues the stop marker behind what is queued and waits for the writer;
// what could not be written by then is left in the dead-letter log.
void StopAlarmWriter();

// Snapshots waiting in the queue or held back for another attempt.
size_t GetAlarmWriterBacklog();
