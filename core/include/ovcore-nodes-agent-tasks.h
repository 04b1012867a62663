// Scheduled task handlers that act on nodes through their agents:
// "Agent.DeployPackage" schedules a package deployment job for the task's
// node or for every node below its object, "Agent.ExecuteCommand" runs an
// agent action there, each as far as the task's owner may.
//
// Thread-safety: each handler runs on a scheduler thread and blocks for its
// agent requests.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <memory>

void DeployAgentPackageTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
void ExecuteAgentCommandTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
