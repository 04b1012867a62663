// The debug tags the AI assistant's files share.
#pragma once

inline constexpr wchar_t AI_ASSISTANT_DEBUG_TAG[] = L"ai.assistant";
inline constexpr wchar_t AI_CHAT_DEBUG_TAG[] = L"ai.chat";
inline constexpr wchar_t AI_PROVIDER_DEBUG_TAG[] = L"ai.provider";
