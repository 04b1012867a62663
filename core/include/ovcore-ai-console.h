// The AI assistant as the server console shows it: memory entries, AI
// operators, configured providers and the provider slots. Until the
// assistant is built it has no entries, no operators and no providers.
//
// Thread-safety: any console thread; each registry is read under its lock.
#pragma once

class ServerConsole;

void ShowAIMemory(ServerConsole *console);
void ShowAIOperators(ServerConsole *console);
void ShowAIProviders(ServerConsole *console);
void ShowAIProviderSlots(ServerConsole *console);
