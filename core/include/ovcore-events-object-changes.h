// Hands the object model the posting of its own changes as system events
// (ovcore-objects-change-events.h).
//
// Thread-safety: on the start-up thread, before any object exists.
#pragma once

void InstallObjectChangeEvents();
