// What the Mattermost notification driver and chat bot share: the server's
// address and token read from the channel's configuration, the channel
// mappings, and the REST request routine with its bearer token.
//
// The token is decrypted when it is read and reaches no log line; requests
// use handles of their own, so concurrent requests need no lock.
#pragma once

#include "ncd-http.h"

#include <map>
#include <string>

#define MATTERMOST_DEBUG_TAG L"ncd.mattermost"

class Config;

struct MattermostServer
{
   char url[1024] = "";  // ends with '/'
   char token[64] = "";  // decrypted
};

// ServerURL and AuthToken of the "Mattermost" section; false after the
// reason was written to the main log.
bool ReadMattermostServer(Config *config, MattermostServer *server);

// The sub-entries of "/Channels": a name mapped to its channel ID.
std::map<std::string, std::string> ReadMattermostChannels(Config *config);

// A GET without a body, a POST with one; the HTTP status, or -1 when no
// response came.
long SendMattermostRequest(const char *url, const char *token, const char *body, ByteStream *response);

// The request to the server URL followed by the path: its status and, when
// the answer parses, its JSON (the caller owns it); null otherwise, with the
// parser's text in error when one is given.
long SendMattermostJsonRequest(const MattermostServer &server, const char *path, const char *body, json_t **answer,
                               json_error_t *error = nullptr);

// GET "api/v4/users/me" answered 200.
bool CheckMattermostAccount(const MattermostServer &server);

// A text member of the object; the fallback when it is absent or no text.
std::string MattermostText(json_t *object, const char *member, const char *fallback = "");
