// What the AI task registry and the task execution share.
#pragma once

#include "ovcore-ai-tasks.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr wchar_t AI_TASKS_DEBUG_TAG[] = L"ai.tasks";

// Caller holds the task's lock.
bool WriteAITaskRow(const AITask &task);
void DeleteAITaskRow(uint32_t taskId);
int64_t NextAITaskLogRecordId();
// Scheduled tasks due by now, marked queued.
std::vector<std::shared_ptr<AITask>> CollectDueAITasks(int64_t now);
// Clears the queued flag; true when the task is still registered.
bool ReleaseQueuedAITask(const std::shared_ptr<AITask> &task);
bool IsAITaskRegistered(const std::shared_ptr<AITask> &task);
void BuildAITaskSystemPrompt();
