// One run of a server action, shared by the dispatcher and the workers of
// the command, agent, SSH and script types. A context belongs to one thread
// at a time; whoever ends the run destroys it, which writes the execution
// log row and, for a failed run, posts the failure event.
#pragma once

#include "ovcore-events-actions.h"
#include "ovcore-events-event.h"

#include <ovstrlist.h>

#include <memory>

#define ACTION_DEBUG_TAG L"action"

struct ActionExecutionContext
{
   std::shared_ptr<Action> action;
   String recipient;
   String subject;
   String data;
   // The command's program or the agent action's name, then the
   // arguments, each expanded on its own.
   StringList commandArguments;
   uint64_t eventId = 0;
   uint32_t eventCode = 0;
   std::unique_ptr<Event> eventCopy;
   uuid ruleGuid;
   String ruleDescription;
   bool success = true;

   ActionExecutionContext() = default;
   ActionExecutionContext(const ActionExecutionContext &) = delete;
   ActionExecutionContext &operator=(const ActionExecutionContext &) = delete;
   ~ActionExecutionContext();
};

// Pool tasks; each takes over the context and ends the run.
void RunCommandThread(ActionExecutionContext *context);
void ExecuteAgentAction(ActionExecutionContext *context);
void ExecuteSshAction(ActionExecutionContext *context);
void ExecuteActionScript(ActionExecutionContext *context);
