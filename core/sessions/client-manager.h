// The client manager's rules that its tests check without waiting for the
// "ClientManager" thread.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <ctime>

// "Client.KeepAliveInterval" in seconds, at most 300.
uint32_t ClientKeepAliveInterval();
// "Client.LoginTimeout" in seconds.
uint32_t ClientLoginTimeout();
// Ends every session that is not logged in and was connected before the
// given time, so that idle connections cannot hold every session slot.
void CloseSessionsNotLoggedInSince(time_t connectedBefore);
