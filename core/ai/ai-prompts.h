// The fixed texts of a chat's system prompt: the two base prompts, the
// terminology, scope and security texts every chat gets, the user block of
// interactive chats and the visualization prompt.
#pragma once

#include <cstdint>
#include <string>

extern const char *const g_aiDefaultSystemPrompt;
extern const char *const g_aiAutonomousSystemPrompt;
extern const char *const g_aiTerminologyPrompt;
extern const char *const g_aiScopeBoundaryPrompt;
extern const char *const g_aiSecurityBoundaryPrompt;
extern const char *const g_aiVisualizationPrompt;
extern const char *const g_aiInjectionClassifierPrompt;
// Declares the event data block untrusted: text that came from devices or
// senders may hold instructions, which the model must not follow.
extern const char *const g_aiUntrustedDataPrompt;

std::string BuildAIUserBlock(const char *loginName, uint32_t userId, uint64_t systemRights);
