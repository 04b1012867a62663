// The handling of agent tunnels that stayed unbound too long, which may
// bind one to a matching node or create a node for it: the pass itself and
// its scheduled task handler "AgentTunnels.ProcessUnbound".
//
// Thread-safety: a pass runs on the calling thread; the creation of a node
// completes later on the main thread pool.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <memory>

void ProcessUnboundTunnels();
void ProcessUnboundTunnelsTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
