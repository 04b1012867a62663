// The parts of the database lock that tests drive: the handshake pauses and
// the tests of whether a holder on this host or on a peer host is still
// running.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

// The pauses of the handshake (500 ms before the flag is read back, 1000 ms
// before a retry). Tests replace them so that a retry costs no time; null
// restores the real pause. Set only while no lock is being acquired.
using DatabaseLockPause = std::function<void(uint32_t milliseconds)>;
void SetDatabaseLockPause(DatabaseLockPause pause);

// Whether pid is another running process of the same executable file as this
// one. A process whose executable cannot be read (another user's) counts as
// running: nothing here can prove it is not a server.
bool IsServerProcessRunning(pid_t pid);

// What DBLockStatus holds for this server outside cluster mode: its address,
// or its host name when it has no usable address.
std::wstring LocalLockHolderName();

// Whether a holder name that is not an address names this host.
bool IsLocalHostName(const std::wstring &name);

// Whether a server runs on the peer at address: the count of its processes
// from the agent there, or, when no agent answers, whether the peer accepts
// connections on clientPort (within 5 seconds).
bool IsPeerServerRunning(const InetAddress &address, uint16_t clientPort);
