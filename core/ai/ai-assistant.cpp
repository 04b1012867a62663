// Start-up and shutdown of the AI assistant: the providers and slots of the
// configuration file, the guard setting and the disabled functions and
// skills; the message manager has nothing to stop yet.
#include "ovcore-ai-functions.h"
#include "ovcore-ai-guard.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-config.h"

#include <ovconfig.h>

void InitAIAssistant()
{
   LoadAIDisabledItems();
   ConfigureLLMProviders(g_serverConfig);
   SetPromptInjectionGuardEnabled(g_serverConfig.getValueAsBoolean(L"/AI/PromptInjectionGuard", true));
}

void ShutdownAIMessageManager() {}
