// One RADIUS exchange with one server, as the login, password check and
// challenge-response paths share it.
#pragma once

#include "ovcore-security-radius.h"

// login and password are UTF-8; serverName (256 bytes) receives the name of
// the server used; state (may be null) is sent back as State; challenge
// (may be null) receives an Access-Challenge's texts and State.
int DoRadiusAuth(const char *login, const char *password, bool useSecondary, char *serverName, const uint8_t *state, size_t stateLength,
                 RADIUSChallengeData *challenge);

// Collects the Reply-Message texts (joined by newlines, at most 1023 bytes)
// and the last State of an Access-Challenge's attributes.
void ParseRadiusChallengeAttributes(const uint8_t *attributes, size_t length, RADIUSChallengeData *challenge);
