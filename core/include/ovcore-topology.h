// Discovery and topology services used at start-up: local network
// information, the MAC vendor database, subnets excluded from topology and
// the discovery pollers. Until these are built they load and start nothing.
//
// Thread-safety: called on the start-up thread.
#pragma once

void InitLocalNetInfo();
void LoadOUIDatabase();
void LoadTopologyExcludedSubnets();
// The discovered-address poller ("NodePoller", detached).
void StartDiscoveryPoller();
// The beacon host poller (detached).
void StartBeaconPoller();
