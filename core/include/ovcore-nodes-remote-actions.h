// The runners of server actions that reach a node's agent or its SSH proxy
// (ovcore-events-remote-actions.h), installed at start-up.
#pragma once

void InstallRemoteActionRunners();
