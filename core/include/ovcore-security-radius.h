// The server's RADIUS client (authentication only): one Access-Request per
// attempt with PAP, CHAP, MS-CHAP or MS-CHAPv2, to the primary or the
// secondary server of the "RADIUS." settings, with failover, and the second
// step of an Access-Challenge.
//
// Thread-safety: any thread; exchanges run in parallel, each with its own
// socket. The failover flags are process-wide and unlocked: a race only
// changes which server is tried first.
#pragma once

#include <cstddef>
#include <cstdint>

#define RADIUS_RESULT_ACCEPT 0
#define RADIUS_RESULT_REJECT 1
#define RADIUS_RESULT_CHALLENGE 2
#define RADIUS_RESULT_NO_ADDRESS 3
#define RADIUS_RESULT_SOCKET_ERROR 5
#define RADIUS_RESULT_TIMEOUT 7
#define RADIUS_RESULT_BAD_REPLY 8
#define RADIUS_RESULT_NO_SERVER 10
#define RADIUS_RESULT_BAD_METHOD 11

// A pending Access-Challenge, owned by the login in progress; stateLength 0
// means none is pending.
struct RADIUSChallengeData
{
   char replyMessage[1024];
   uint8_t state[256];
   size_t stateLength;
   char server[256];
   bool useSecondary;
};

// A login: one exchange, and on no server, no address or no reply one more
// with the other server, which is then tried first next time. A challenge
// fills challenge when one is given; without one it is a rejection.
int RadiusAuth(const wchar_t *login, const wchar_t *password, RADIUSChallengeData *challenge);

// A password confirmation, with failover like RadiusAuth but a flag of its
// own; true only on Access-Accept.
bool RadiusCheckPassword(const wchar_t *login, const wchar_t *password);

// The user's answer to a pending challenge, sent to the server that asked,
// without failover. A second challenge is a rejection.
int RadiusChallengeResponse(const wchar_t *login, const wchar_t *response, RADIUSChallengeData *challenge);
