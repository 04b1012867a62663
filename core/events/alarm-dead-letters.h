// The dead-letter log of the alarm writer: the snapshots of the alarms it
// holds back as parked, one JSON object a line in "alarm-dead-letters.log"
// of the data folder. The file mirrors what is parked and, at a stop, what
// could not be written, so those changes survive a restart (the writer
// takes them up again when it starts) and an operator can see what table
// alarms is missing. It is replaced whole, never appended to, so a line
// is never left half written.
//
// Thread-safety: the writer thread, or its starter before it runs.
#pragma once

#include "ovcore-events-alarms.h"

#include <string>
#include <vector>

std::wstring GetAlarmDeadLetterFileName();

struct AlarmDeadLetter
{
   const AlarmDbWriteRequest *request;
   std::wstring reason;
};

// Replaces the log with these snapshots in their order; no snapshots
// remove it. False (logged) when the file cannot be written: the old one
// stays then.
bool SaveAlarmDeadLetters(const std::vector<AlarmDeadLetter> &letters);

// The snapshots of the log in their order, new and owned by the caller;
// none without a log. A line that does not read as a snapshot is logged
// and left out.
std::vector<AlarmDbWriteRequest *> ReadAlarmDeadLetters();
