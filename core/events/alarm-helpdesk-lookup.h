// The alarm tied to a helpdesk issue.
//
// Thread-safety: the caller holds the alarm list lock.
#pragma once

#include "alarm-list.h"

// The first alarm in the list whose reference equals the text exactly
// (letter case counts), or null.
Alarm *FindAlarmByHelpdeskReference(const wchar_t *reference);
