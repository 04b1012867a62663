// The module's process-wide state: its settings, the registry of terminal
// sessions with the pool of their identifiers, the listener thread, and the
// module's start and stop.
//
// Thread-safety: the registry and the identifier pool are guarded by one
// writer-preferring read/write lock; registering and unregistering write,
// the console listing and the shutdown read.
#pragma once

#include <cstdint>
#include <memory>

class Config;
class NtcbDeviceSession;
class ServerConsole;

// Reads "/NTCB/ListenerPort" and "/NTCB/MaxDeviceSessions" and fills the
// identifier pool.
bool InitNtcbModule(Config *config);
// Starts the listener thread.
void StartNtcbListener();
// Stops the listener, disconnects every session and waits for their read
// threads, with a bound.
void ShutdownNtcbModule();

// Gives the session the identifier returned last (or the next one) and
// starts its read thread; false, with a warning, when none is free.
bool RegisterNtcbSession(const std::shared_ptr<NtcbDeviceSession> &session);
void UnregisterNtcbSession(int32_t id);

// The console listing of the sessions.
void PrintNtcbSessions(ServerConsole *console);
// The module's console hook: true when the line was its command.
bool ProcessNtcbConsoleCommand(const wchar_t *command, ServerConsole *console);
