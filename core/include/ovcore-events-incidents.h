// Incidents: the operator's record of a problem, opened from alarms. Until
// incidents are built, creation refuses every request.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// A client result code; the new incident's ID goes to *incidentId on
// success. initialComment may be null.
uint32_t CreateIncident(uint32_t sourceObjectId, const wchar_t *title, const wchar_t *initialComment, uint32_t sourceAlarmId,
                        uint32_t userId, uint32_t *incidentId);
