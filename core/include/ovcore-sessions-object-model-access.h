// Hands the object model its access to the client sessions
// (ovcore-objects-session-access.h).
//
// Thread-safety: on the start-up thread, before any object exists.
#pragma once

void ConnectObjectModelSessionAccess();
