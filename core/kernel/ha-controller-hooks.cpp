// The operator's promote and demote commands, the fence hook and the exit
// into standby. The demote command runs at most once per process, however
// many of switchover, fence, failed activation and shutdown ask for it.
#include "ha-controller.h"

#include <ovcore-kernel-ha.h>
#include <ovlog.h>
#include <ovprocexec.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

#define DEBUG_TAG L"ha"

static const uint32_t HOOK_WAIT_MS = 10000;

static std::atomic<bool> s_demoteHookRan{false};
static std::atomic<ProcessExecutor *> s_promoteHook{nullptr};

void HAStartPromoteHook()
{
   const wchar_t *command = HAGetConfig().onPromoteCommand;
   if (command[0] == 0)
      return;
   ovlog_debug_tag(DEBUG_TAG, 3, L"Executing promote hook command \"%ls\"", command);
   auto *process = new ProcessExecutor(command, true);
   if (!process->execute())
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Failed to execute promote hook command \"%ls\"", command);
      delete process;
      return;
   }
   delete s_promoteHook.exchange(process);
}

void HADiscardPromoteHook()
{
   delete s_promoteHook.exchange(nullptr);
}

void HARunDemoteHook()
{
   const wchar_t *command = HAGetConfig().onDemoteCommand;
   if (s_demoteHookRan.exchange(true) || command[0] == 0)
      return;
   ProcessExecutor *promoteHook = s_promoteHook.load();
   if (promoteHook != nullptr && !promoteHook->waitForCompletion(HOOK_WAIT_MS))
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Promote hook command still running after 10 seconds; running demote hook command anyway");
   ovlog_debug_tag(DEBUG_TAG, 3, L"Executing demote hook command \"%ls\"", command);
   ProcessExecutor process(command, true);
   if (!process.execute())
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Failed to execute demote hook command \"%ls\"", command);
      return;
   }
   if (!process.waitForCompletion(HOOK_WAIT_MS))
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Demote hook command \"%ls\" did not complete within 10 seconds and will be terminated",
                      command);
      process.stop();
   }
}

// Other threads still run and may hold locks or rows: no destructor or
// exit handler may run after the fence, so the process ends without them.
void HAExitIntoStandby()
{
   ovlog_close();
   fflush(stdout);
   fflush(stderr);
   _exit(HA_EXIT_CODE_RESTART_STANDBY);
}

void HAOnFence(const wchar_t *reason)
{
   HASetFenced();
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Node fenced (%ls); restarting into standby", reason);
   HARunDemoteHook();
   HAExitIntoStandby();
}
