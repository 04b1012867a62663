// The event that tells operators a MAC address is seen on interfaces of
// more than one node, wired into the MAC address database below.
//
// Thread-safety: install once at start-up, before objects are loaded.
#pragma once

void InstallDuplicateMacEventReporter();
