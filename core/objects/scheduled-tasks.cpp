#include "ovcore-objects.h"

void ExpandCommentMacrosTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ResetPollTimersTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
