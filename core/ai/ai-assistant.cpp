// Start-up of the AI assistant: the functions and the disabled lists first,
// so the functions stay callable through MCP also when no model is
// configured; then the providers, and only with a default provider the
// settings, the parts that need a model, the pool "AI-TASKS" with the
// AI task scheduler and the component "AI-ASSISTANT". The library registers its AI-tool scripts
// itself whenever it loads a script.
#include "ai-debug-tags.h"
#include "ovcore-ai-functions.h"
#include "ovcore-ai-guard.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai-skills.h"
#include "ovcore-ai-tasks.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-components.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <atomic>

void RegisterAIBuiltInFunctions();

namespace
{
std::atomic<int> s_interactiveLimit{30};
std::atomic<int> s_backgroundLimit{64};
ThreadPool *s_aiTaskPool = nullptr;

void ReadIterationLimits()
{
   int interactive = ConfigReadInt(L"AI.MaxInteractiveIterations", 30);
   int background = ConfigReadInt(L"AI.MaxBackgroundIterations", 64);
   s_interactiveLimit = (interactive < 1) ? 1 : interactive;
   s_backgroundLimit = (background < 1) ? 1 : background;
}
} // namespace

void UpdateAIIterationLimits(const wchar_t *name, const wchar_t *)
{
   if ((wcscmp(name, L"AI.MaxInteractiveIterations") != 0) && (wcscmp(name, L"AI.MaxBackgroundIterations") != 0))
      return;
   ReadIterationLimits();
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 3, L"AI tool-call iteration limits updated: interactive=%d, background=%d",
                   s_interactiveLimit.load(), s_backgroundLimit.load());
}

int GetAIIterationLimit(bool interactive)
{
   return interactive ? s_interactiveLimit : s_backgroundLimit;
}

ThreadPool *GetAITaskThreadPool()
{
   return s_aiTaskPool;
}

bool InitAIAssistant()
{
   static bool functionsRegistered = false;
   if (!functionsRegistered)
   {
      RegisterConfigChangeHandler(L"AI.MaxInteractiveIterations", UpdateAIIterationLimits);
      RegisterConfigChangeHandler(L"AI.MaxBackgroundIterations", UpdateAIIterationLimits);
      RegisterAIBuiltInFunctions();
      RunAIFunctionRegistrars();
      functionsRegistered = true;
   }
   LoadAIDisabledItems();
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 2, L"%d global functions registered", static_cast<int>(GetAIFunctionCount()));
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 2, L"%d skills registered", static_cast<int>(GetAISkillCount()));

   ConfigureLLMProviders(g_serverConfig);
   if (GetDefaultLLMProvider() == nullptr)
   {
      ovlog_write_tag(OVLOG_INFO, AI_ASSISTANT_DEBUG_TAG,
                      L"No AI providers configured, AI assistant is disabled (AI tools remain available through MCP endpoint)");
      return false;
   }

   bool guard = g_serverConfig.getValueAsBoolean(L"/AI/PromptInjectionGuard", true);
   SetPromptInjectionGuardEnabled(guard);
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 3, L"Prompt injection guard is %ls", guard ? L"enabled" : L"disabled");
   ReadIterationLimits();
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 3, L"AI tool-call iteration limits: interactive=%d, background=%d", s_interactiveLimit.load(),
                   s_backgroundLimit.load());

   InitAIMemory();
   InitAITasks();
   InitAIMessageManager();
   InitAIOperators();
   if (s_aiTaskPool == nullptr)
      s_aiTaskPool = ThreadPoolCreate(L"AI-TASKS", ConfigReadInt(L"ThreadPool.AITasks.BaseSize", 4), ConfigReadInt(L"ThreadPool.AITasks.MaxSize", 16));
   StartAITaskScheduler();
   RegisterComponent(L"AI-ASSISTANT");
   ovlog_write_tag(OVLOG_INFO, AI_ASSISTANT_DEBUG_TAG, L"AI assistant initialized");
   return true;
}

