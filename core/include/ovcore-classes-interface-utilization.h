// An interface's inbound and outbound utilization kept from the values of
// the traffic items related to it, through the data collection hooks of
// related objects (ovcore-datacoll-related-object-values.h).
//
// Thread-safety: installed on the start-up thread (ConnectServerFolders);
// an update is queued on the pool "MAIN".
#pragma once

void InstallInterfaceUtilizationHooks();
