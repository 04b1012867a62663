// What the reading and the changing handlers of scheduled tasks share: the
// rights that admit a user at all, the task a request addresses and the
// task as the user sees it.
#pragma once

#include "restapi.h"

#include <ovcore-kernel-scheduler.h>

// Any one of them admits a user; the scheduler then decides by them which
// tasks the user sees.
constexpr uint64_t SCHEDULED_TASK_RIGHTS = SYSTEM_ACCESS_OTHER_USERS_TASKS | SYSTEM_ACCESS_OWN_TASKS | SYSTEM_ACCESS_ALL_TASKS;

// The ":task-id" placeholder in decimal, octal with a leading 0 or
// hexadecimal with 0x; 0, which no task has, when absent or unreadable.
uint64_t GetScheduledTaskId(Context *context);

// A refusal of the core as the scheduled task routes answer it: 403 for a
// task or handler the user may not touch, 404 for a task or object that
// does not exist, else 500 "Database failure"; none of them with a body
// but the last.
int AnswerScheduledTaskResult(Context *context, uint32_t rcc);

// The scheduler's filter selecting the task whose identifier the context
// (a uint64_t) holds.
bool MatchScheduledTaskId(const ScheduledTask *task, void *context);

// The task's JSON form when the user may see it, else null.
json_t *GetVisibleScheduledTask(Context *context, uint64_t taskId);
