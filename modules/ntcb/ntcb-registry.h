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

// Reads "/NTCB/ListenerPort", "/NTCB/MaxDeviceSessions" and
// "/NTCB/MaxPreHandshakeSessionsPerAddress" (0 for no limit) and fills the
// identifier pool.
bool InitNtcbModule(Config *config);
// Starts the listener thread.
void StartNtcbListener();
// Stops the listener, disconnects every session and waits for every read
// thread, those of sessions closed for newcomers too, with a bound.
void ShutdownNtcbModule();

// Gives the session the identifier returned last (or the next one) and
// starts its read thread. Sessions without a handshake yet are admitted by
// the rule of ovwaiting-admission.h: at most the cap from one address
// group, and with every identifier taken one without a handshake is closed
// for the newcomer, from the address group holding the most of them.
// False, with a warning, when the session is refused.
bool RegisterNtcbSession(const std::shared_ptr<NtcbDeviceSession> &session);
// Nothing when the session's identifier went to another meanwhile.
void UnregisterNtcbSession(const NtcbDeviceSession &session);

// The console listing of the sessions.
void PrintNtcbSessions(ServerConsole *console);
// The module's console hook: true when the line was its command.
bool ProcessNtcbConsoleCommand(const wchar_t *command, ServerConsole *console);
