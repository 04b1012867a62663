// Failed logins slow down by connecting address and login name: the
// intruder lockout is off by default ("Server.Security.IntruderLockoutThreshold"
// 0) and never applies to the system user, so without a delay a password
// could be guessed at full speed. Another address, or another name from the
// same address, is not slowed. The address is the one that connected, never
// one a client reports for itself.
//
// A key that backs off refuses attempts at once rather than holding them:
// a held attempt would hold a worker of the port, and attempts held side by
// side would each be checked when their waits ended together. An admitted
// attempt counts as failed from the moment it is admitted, so attempts of
// one key that run side by side count together.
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

// 0 when an attempt of that address and name may be checked now: it is then
// counted as failed until RecordLoginSuccess or WithdrawLoginAttempt says
// otherwise. Else the milliseconds until the key admits one again; the
// refused attempt is not counted.
uint32_t AdmitLoginAttempt(const InetAddress &address, const wchar_t *login);
// The wait that the failures counted so far put between two admitted attempts, in milliseconds.
uint32_t GetLoginBackoffDelay(const InetAddress &address, const wchar_t *login);
// The milliseconds until the key admits an attempt again; 0 when it would now.
uint32_t GetLoginBackoffRemaining(const InetAddress &address, const wchar_t *login);
void RecordLoginSuccess(const InetAddress &address, const wchar_t *login);
// An admitted attempt that neither failed nor succeeded (a RADIUS challenge
// was sent) leaves the count as it was before it.
void WithdrawLoginAttempt(const InetAddress &address, const wchar_t *login);
// The name a login's second step (a code, the answer to a RADIUS challenge)
// counts its failures under: apart from the password's, so that the right
// password, which ends the count of its own failures, does not end the
// count of wrong codes.
std::wstring SecondFactorBackoffName(const wchar_t *login);
