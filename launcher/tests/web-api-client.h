// A client of a running server's web API as an outside program has it:
// HTTP/1.1 over a TCP socket of its own, one connection per request, so a
// server that dies or stops costs the request in flight its answer (status
// 0 after the time-out) and nothing else. Safe from any thread; it keeps no
// state.
#pragma once

#include <cstdint>
#include <string>

struct WebEndpoint
{
   std::string address; // IPv4
   uint16_t port = 0;
};

struct WebReply
{
   int status = 0;       // 0 when no answer came
   std::string location; // the Location header, empty when none came
   std::string body;
};

// Guard against a server that no longer answers, never a measure of speed.
constexpr int WEB_REQUEST_TIMEOUT_SECONDS = 3;

WebReply WebRequest(const WebEndpoint &endpoint, const std::string &method, const std::string &path, const std::string &token,
                    const std::string &body = "", int timeoutSeconds = WEB_REQUEST_TIMEOUT_SECONDS);

// The port of the last "Web API initialized on" line of the log; 0 when none.
uint16_t LoggedWebApiPort(const std::string &log);

// The administrator's password that the database manager's "init" printed.
std::string InitialAdminPassword(const std::string &initOutput);

// The token of admin's web login, or of the named user's; empty when it was refused.
std::string WebLogin(const WebEndpoint &endpoint, const std::string &password);
std::string WebLoginAs(const WebEndpoint &endpoint, const std::string &login, const std::string &password);

// The id that ends the reply's Location header ("/v1/objects/<id>"); 0 when none.
uint32_t LocatedId(const WebReply &reply);
// The item's id of a Location "/v1/objects/<id>/data-collection/configuration/<id>";
// 0 when none.
uint32_t LocatedItemId(const WebReply &reply);
