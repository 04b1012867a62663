// The scheduler's word that maintenance is scheduled for an object, wired
// from the kernel's task scheduler below into the object's flag.
//
// Thread-safety: install once at start-up, before the scheduler loads its
// tasks.
#pragma once

void InstallMaintenanceScheduledSetter();
