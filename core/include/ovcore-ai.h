// The AI assistant: providers, chat bots and the message manager. Until the
// assistant is built it registers no component and runs nothing.
//
// Thread-safety: start-up and shutdown threads only.
#pragma once

void InitAIAssistant();
void LoadChatBots();
void ShutdownChatBots();
void ShutdownAIMessageManager();
