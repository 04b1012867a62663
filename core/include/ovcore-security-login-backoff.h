// Failed logins slow down by connecting address and login name: the
// intruder lockout is off by default ("Server.Security.IntruderLockoutThreshold"
// 0) and never applies to the system user, so without a delay a password
// could be guessed at full speed. Another address, or another name from the
// same address, is not slowed. The address is the one that connected, never
// one a client reports for itself.
//
// Thread-safety: any thread; one mutex, held only for the map.
#pragma once

#include <cstdint>
#include <string>

class InetAddress;

// The first failures cost nothing, each further one doubles the wait up to
// LOGIN_BACKOFF_MAX_DELAY_MS; a success, or a quiet quarter of an hour, ends it.
constexpr uint32_t LOGIN_BACKOFF_FREE_FAILURES = 3;
constexpr uint32_t LOGIN_BACKOFF_FIRST_DELAY_MS = 500;
constexpr uint32_t LOGIN_BACKOFF_MAX_DELAY_MS = 8000;

// How long the next attempt of that address and name waits before its check, in milliseconds.
uint32_t GetLoginBackoffDelay(const InetAddress &address, const wchar_t *login);
// Sleeps that long; returns the milliseconds slept, for the caller's log.
uint32_t WaitOutLoginBackoff(const InetAddress &address, const wchar_t *login);
void RecordLoginFailure(const InetAddress &address, const wchar_t *login);
void RecordLoginSuccess(const InetAddress &address, const wchar_t *login);
// The name a login's second step (a code, the answer to a RADIUS challenge)
// counts its failures under: apart from the password's, so that the right
// password, which ends the count of its own failures, does not end the
// count of wrong codes.
std::wstring SecondFactorBackoffName(const wchar_t *login);
