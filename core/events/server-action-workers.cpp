// The workers of the action types that wait on something outside the
// server: a local command, an agent action, an SSH command through the
// node's SSH proxy (the last two by the runners the nodes install). Each
// runs on the main thread pool and ends its run.
#include "action-execution.h"

#include "ovcore-events-remote-actions.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovprocexec.h>

// Control characters of an argument written out, for commands that must
// get each argument on one line.
static String EscapeControlCharacters(const wchar_t *text)
{
   StringBuffer escaped;
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if (*p == L'\t')
         escaped.append(L"\\t");
      else if (*p == L'\n')
         escaped.append(L"\\n");
      else if (*p == L'\r')
         escaped.append(L"\\r");
      else
         escaped.append(*p);
   }
   return escaped;
}

void RunCommandThread(ActionExecutionContext *context)
{
   std::unique_ptr<ActionExecutionContext> owner(context);
   StringList arguments;
   bool escape = ConfigReadBoolean(L"Server.EscapeLocalCommands", false);
   for (int i = 0; i < context->commandArguments.size(); i++)
      arguments.add(escape ? EscapeControlCharacters(context->commandArguments.get(i)) : String(context->commandArguments.get(i)));
   ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Executing command \"%ls\"", context->data.cstr());
   // Once started, the executor deletes itself when the command ends.
   auto executor = new ProcessExecutor(arguments, true);
   context->success = executor->execute();
   if (!context->success)
   {
      delete executor;
      ovlog_debug_tag(ACTION_DEBUG_TAG, 5, L"RunCommandThread: failed to execute command \"%ls\"", context->data.cstr());
   }
}

static RemoteActionRunners s_remoteActionRunners = {nullptr, nullptr};

void SetRemoteActionRunners(const RemoteActionRunners &runners)
{
   s_remoteActionRunners = runners;
}

void ExecuteAgentAction(ActionExecutionContext *context)
{
   std::unique_ptr<ActionExecutionContext> owner(context);
   context->success = (s_remoteActionRunners.runAgentAction != nullptr) &&
                      s_remoteActionRunners.runAgentAction(context->recipient, context->commandArguments);
}

void ExecuteSshAction(ActionExecutionContext *context)
{
   std::unique_ptr<ActionExecutionContext> owner(context);
   context->success =
       (s_remoteActionRunners.runSshCommand != nullptr) && s_remoteActionRunners.runSshCommand(context->recipient, context->data);
}
