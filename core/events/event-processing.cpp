// The steps every event goes through, in their fixed order, on whichever
// processing thread took it.
#include "event-processing.h"

#include "event-correlation.h"
#include "event-log-writer.h"
#include "ovcore-events-codes.h"
#include "ovcore-events-event-script.h"
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsl-library.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#define DEBUG_TAG L"event.proc"

static const wchar_t HOOK_SCRIPT_NAME[] = L"Hook::EventProcessor";

StripedCount g_processedEventCount;

static void CallModuleEventHooks(Event *event)
{
   if (IsShutdownInProgress())
      return;
   ForEachModuleEntry(&OVMODULE::pfEventHook,
                      [event](const OVMODULE &, auto hook)
                      {
                         hook(event);
                         return false;
                      });
}

// The library's change count when this thread last found no hook script
// to run, so that the threads do not queue on the library's lock for every
// event while there is none.
static thread_local uint64_t t_noHookScriptAt = UINT64_MAX;

static ScriptVMHandle CreateHookScriptVM(const std::shared_ptr<NetObj> &source)
{
   uint64_t changes = GetServerScriptLibrary()->changeCount();
   if (changes == t_noHookScriptAt)
      return ScriptVMHandle(SCRIPT_IS_MISSING);
   ScriptVMHandle handle = CreateServerScriptVM(HOOK_SCRIPT_NAME, source, nullptr);
   t_noHookScriptAt = handle.isValid() ? UINT64_MAX : changes;
   return handle;
}

// Changes the script makes to the event stay with it.
static void RunHookScript(Event *event, const std::shared_ptr<NetObj> &source)
{
   ScriptVMHandle handle = CreateHookScriptVM(source);
   if (!handle.isValid())
      return;
   ovlog_debug_tag(DEBUG_TAG, 7, L"Running event processor hook script");
   SetEventScriptGlobal(handle.vm, event);
   if (!handle.vm->run() && (event->getCode() != SYS_SCRIPT_ERROR))
      ReportScriptError(L"Event processing", source.get(), 0, handle.vm->getErrorText(), L"%ls", HOOK_SCRIPT_NAME);
   delete handle.vm;
}

static void AnnounceToClients(Event *event)
{
   if ((event->getFlags() & EF_DO_NOT_MONITOR) != 0)
      return;
   NotifyClientsOnNewEvent(event);
}

static void WriteDebugLine(const Event &event, int workerNumber, const NetObj *source)
{
   if (ovlog_get_debug_level_tag(DEBUG_TAG) < 5)
      return;
   ovlog_debug_tag(DEBUG_TAG, 5, L"EVENT %ls [%u] at {%d} (ID:%llu F:0x%04X S:%d TAGS:\"%ls\"%ls) FROM %ls: %ls", event.getName(),
                   event.getCode(), workerNumber, static_cast<unsigned long long>(event.getId()), event.getFlags(), event.getSeverity(),
                   event.getTagsAsList().cstr(), (event.getRootId() != 0) ? L" CORRELATED" : L"",
                   (source != nullptr) ? source->getName() : L"", event.getMessage().isNull() ? L"" : event.getMessage().cstr());
}

static void LogOrDelete(Event *event)
{
   if ((event->getFlags() & EF_LOG) != 0)
   {
      QueueEventForLogWriter(event);
      return;
   }
   delete event;
   ovlog_debug_tag(DEBUG_TAG, 7, L"Event object destroyed");
}

// The source object is looked up once for all the steps: every look-up
// changes the object's reference count, a cache line the posting threads
// and the dispatcher change for the same object.
void ProcessEvent(Event *event, int workerNumber)
{
   std::shared_ptr<NetObj> source = FindObjectById(event->getSourceId());
   event->expandMessageText(source);
   event->runCallback();
   CorrelateEvent(event, source);
   CallModuleEventHooks(event);
   RunHookScript(event, source);
   AnnounceToClients(event);
   WriteDebugLine(*event, workerNumber, source.get());
   GetEventProcessingPolicy()->processEvent(event, source);
   ovlog_debug_tag(DEBUG_TAG, 7, L"Event %llu with code %u passed event processing policy", static_cast<unsigned long long>(event->getId()),
                   event->getCode());
   LogOrDelete(event);
   g_processedEventCount.add(1);
}

bool DropEventInStorm(Event *event)
{
   if (((g_flags & AF_EVENT_STORM_DETECTED) == 0) || (event->getCode() == SYS_EVENT_STORM_DETECTED))
      return false;
   delete event;
   g_processedEventCount.add(1);
   return true;
}
