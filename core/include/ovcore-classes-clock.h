// The clock of the object classes that retire what their platform stopped
// reporting: when an access point went down and when its disappearance
// grace period began, and when a cloud domain's discovery last reported a
// resource, are stamped from it, and the grace periods are measured on it,
// so tests can move it instead of waiting days.
//
// Thread-safety: any thread may read it; tests set it while no poll runs.
#pragma once

#include <ctime>

// Seconds since 1970: the system clock unless a test set its own.
time_t ClassesNow();
// Null brings the system clock back.
void SetClassesClock(time_t (*clock)());
