// Script errors reach the log and the event processing at a bounded rate: the first 999 of each
// ten-minute period are reported one by one, the 1000th by a single warning that reporting
// stops, and the rest of the period is silent.
#include "ovcore-script-objects-vm.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-error-events.h"

#include <ovlog.h>
#include <ovthreadpool.h>

#include <atomic>
#include <cstdarg>

static constexpr uint32_t SCRIPT_ERROR_LIMIT = 1000;
static constexpr uint32_t SCRIPT_ERROR_PERIOD_MS = 600000;

// Only an increment and the reset change it, so of concurrent reports
// exactly one sees the limit.
static std::atomic<uint32_t> s_scriptErrorCount{0};

static std::atomic<decltype(ScriptErrorEventReporter::error)> s_errorEvent{nullptr};
static std::atomic<decltype(ScriptErrorEventReporter::tooMany)> s_tooManyEvent{nullptr};

void SetScriptErrorEventReporter(const ScriptErrorEventReporter &reporter)
{
   s_errorEvent.store(reporter.error);
   s_tooManyEvent.store(reporter.tooMany);
}

void ResetScriptErrorCounter()
{
   s_scriptErrorCount.store(0);
}

static void ScriptErrorPeriodTask(ThreadPool *pool)
{
   ResetScriptErrorCounter();
   ThreadPoolScheduleRelative(pool, SCRIPT_ERROR_PERIOD_MS, ScriptErrorPeriodTask, pool);
}

void StartScriptErrorPeriods()
{
   ThreadPool *pool = ThreadPoolGetByName(L"MAIN");
   if (pool != nullptr)
      ThreadPoolScheduleRelative(pool, SCRIPT_ERROR_PERIOD_MS, ScriptErrorPeriodTask, pool);
}

static void ReportOneScriptError(const wchar_t *context, const NetObj *object, uint32_t dciId, const wchar_t *errorText,
                                 const wchar_t *nameFormat, va_list args)
{
   wchar_t scriptName[SCRIPT_NAME_SIZE];
   vswprintf(scriptName, SCRIPT_NAME_SIZE, nameFormat, args);

   uint32_t objectId = (object != nullptr) ? object->getId() : 0;
   ovlog_write_tag(OVLOG_WARNING, L"scripts", L"Script error (object=%ls objectId=%u dciId=%u context=%ls name=%ls): %ls",
                   (object != nullptr) ? object->getName() : L"NONE", objectId, dciId, context, scriptName, errorText);
   auto postEvent = s_errorEvent.load();
   if (postEvent != nullptr)
      postEvent(scriptName, errorText, dciId, objectId, context);
}

void ReportScriptError(const wchar_t *context, const NetObj *object, uint32_t dciId, const wchar_t *errorText, const wchar_t *nameFormat,
                       ...)
{
   uint32_t count = s_scriptErrorCount.fetch_add(1) + 1;
   if (count < SCRIPT_ERROR_LIMIT)
   {
      va_list args;
      va_start(args, nameFormat);
      ReportOneScriptError(context, object, dciId, errorText, nameFormat, args);
      va_end(args);
   }
   else if (count == SCRIPT_ERROR_LIMIT)
   {
      ovlog_write_tag(OVLOG_WARNING, L"scripts", L"Too many script errors - script error reporting temporarily disabled");
      auto postEvent = s_tooManyEvent.load();
      if (postEvent != nullptr)
         postEvent();
   }
}
