// Background AI agent tasks, kept in memory for the server's run; until the
// assistant is built no task runs.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <ctime>

class OVCPMessage;

uint32_t RegisterAITask(const wchar_t *description, uint32_t userId, const wchar_t *prompt, time_t nextRun);
// The user's own tasks, or all of them with the right to manage AI tasks:
// the count in VID_NUM_ELEMENTS, task i from 0x10000000 + 10i as id,
// description, owner, prompt and next run time.
void FillAIAgentTaskListMessage(OVCPMessage *message, uint32_t userId);
// RCC_ACCESS_DENIED when the task is another user's and the user may not
// manage AI tasks.
uint32_t DeleteAITask(uint32_t taskId, uint32_t userId);
