// The dead-letter log of the alarm writer: the snapshots it gave up on, one
// JSON object a line in "alarm-dead-letters.log" of the data folder, so an
// operator can see what table alarms is missing and put it back.
//
// Thread-safety: the writer thread only.
#pragma once

#include "ovcore-events-alarms.h"

#include <string>

std::wstring GetAlarmDeadLetterFileName();

// Appends the snapshot with the reason it was given up; false (logged) when
// the file cannot be written.
bool WriteAlarmDeadLetter(const AlarmDbWriteRequest &request, const wchar_t *reason);
