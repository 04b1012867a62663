// Network maps compile their scripts and run their object filter through
// the server's script layer: this fills the hooks the maps call
// (ovcore-topology-networkmap-scripts.h).
//
// Thread-safety: call once on the start-up thread, before maps exist.
#pragma once

void InstallNetworkMapScriptHooks();
