// What the drivers of the HTTP SMS gateways share: the message's recipient
// and text, the request handle, the request URL logged with its credentials masked, the request
// performed with the gateways' failure lines, and the answer's size and
// status logged as they all log them.
#pragma once

#include "ncd-http.h"

#include <initializer_list>
#include <string>

// The recipient and text of a message ("" for null ones), logged at debug
// level 4 with the gateway's format (recipient, then text); Twilio, which
// logs none, passes no format.
struct GatewayMessage
{
   const char *recipient;
   const char *text;
};
GatewayMessage ReadGatewayMessage(const NCMessage &message, const wchar_t *tag, const wchar_t *format);

// A request handle with the gateways' common options (plain and secure HTTP,
// 10 seconds); null after "Call to curl_easy_init() failed" at debug level 4.
CURL *CreateGatewayHandle(const wchar_t *tag, ByteStream *response);

// The URL with the value of each named query parameter replaced by
// asterisks, so that passwords, keys and secrets reach no log line.
std::string MaskQueryValues(const std::string &url, std::initializer_list<const char *> secretNames);

// How one gateway logs its request and its failures.
struct GatewayRequestStyle
{
   const wchar_t *tag;
   int urlLogLevel;
   std::initializer_list<const char *> secretNames;
   bool urlFailureWithError;       // "...failed: %s" with the error buffer
   bool transferFailureWithDetails; // "(%d: %hs)" after the transfer failure
};

// Logs the masked URL, sets it and performs the request, freeing the handle;
// false after the failure line (debug level 4). The status is 500 when no
// answer code could be read.
bool PerformGatewayRequest(CURL *handle, const std::string &url, const GatewayRequestStyle &style, long *status);

// "%d bytes received" and "Response code %03d" at debug level 4.
void LogGatewayAnswer(const wchar_t *tag, size_t size, long status);

// "Driver loaded" and the HTTP client library's version and protocols.
void LogGatewayDriverLoaded(const wchar_t *tag);

// The answer as text (a zero byte appended; the stream keeps it).
const char *AnswerText(ByteStream *response);
