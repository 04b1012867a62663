// The world of the assistant's memory, task, message and skill tests: the
// user database with three users (a plain assistant user, a manager of AI
// memory and tasks, and a user without the assistant right), the tests'
// language-model service as the default provider, and the assistant
// started once for the process.
#pragma once

#include "fake-llm-server.h"

#include <cstdint>
#include <string>

struct AIAgentWorld
{
   FakeLLMServer service;
   uint32_t plainUser = 0;
   uint32_t manager = 0;
   uint32_t withoutRight = 0;
};

// Made on first use; the service keeps its replies between tests, so each
// test clears it.
AIAgentWorld &GetAIAgentWorld();
// Replies the service gives next, in order, in the default dialect.
void QueueAIAnswers(std::initializer_list<const char *> answers);
// Calls a global function as the model would.
std::string CallAIFunctionAs(const char *name, const char *arguments, uint32_t userId);
