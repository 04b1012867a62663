// The prompt-injection guard: a second, cheap model of the "guard" slot (else
// "fast") classifies a text before the assistant acts on it. It fails open:
// no provider, no reply or an unreadable verdict counts as no injection.
//
// Thread-safety: any thread; the guard flag is written only at start-up.
#pragma once

#include <string>

struct PromptInjectionCheckResult
{
   bool injection = false;
   int confidence = 0;
   std::string reason;
};

PromptInjectionCheckResult CheckPromptInjection(const char *classifierPrompt, const char *content);
void SetPromptInjectionGuardEnabled(bool enabled);

// A new malloc copy without the "<think>" ... "</think>" parts (tags in any
// letter case; an unclosed one stays) and without leading white space;
// null for null.
char *RemoveAIReasoningBlocks(const char *text);
