// The client manager's rules that its tests check without waiting for the
// "ClientManager" thread.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// "Client.KeepAliveInterval" in seconds, at most 300.
uint32_t ClientKeepAliveInterval();
// "Client.LoginTimeout" in seconds.
uint32_t ClientLoginTimeout();
