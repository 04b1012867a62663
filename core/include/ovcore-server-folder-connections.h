// Connects what the lower folders ask of the higher ones (the audit log, the
// client sessions' broadcaster, the saved record counters, the scheduler's
// and the script runner's hooks, the object class registry) in one order:
// the server's start-up calls it, and so does every program that builds a
// server core without the start-up (the core's test main, fuzz targets,
// benchmarks).
//
// Thread-safety: call on the start-up thread before any worker starts;
// calling again is harmless.
#pragma once

void ConnectServerFolders();
