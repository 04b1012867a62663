// The housekeeper: one thread ("Housekeeper") that once a day, at the time
// of day in "Housekeeper.StartTime", removes what has aged out of the
// database, deletes unwanted objects, saves object runtime data, runs the
// site's clean-up scripts and calls the modules' housekeeper hooks. Heavy
// steps consult the throttle, which holds the run while the database writers
// are backed up.
//
// Thread-safety: start and stop run on the start-up and shutdown threads;
// RunHouseKeeper on any thread (it only sets a flag and wakes the thread);
// ThrottleHousekeeper only on the housekeeper thread (subsystems call it
// from the clean-ups the housekeeper runs).
#pragma once

class ServerConsole;

void StartHouseKeeper();
// Ends a sleep or a throttle pause at once and joins the thread.
void StopHouseKeeper();
// Console HKRUN: starts a run now unless one is running.
void RunHouseKeeper(ServerConsole *console);
// True: go on. False: stop the run (fenced node or shutdown).
bool ThrottleHousekeeper();
