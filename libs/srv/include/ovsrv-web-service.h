// Codes of web-service requests that an agent performs for the server.
#pragma once

// What the server wants from the document: the values at some paths, or
// the list of values at one path.
enum class WebServiceRequestType
{
   PARAMETERS = 0,
   LIST = 1
};

enum class HttpRequestMethod
{
   GET = 0,
   POST = 1,
   PUT = 2,
   DELETE = 3,
   PATCH = 4
};

// BEARER carries the token in the login.
enum class WebServiceAuthType
{
   NONE = 0,
   BASIC = 1,
   DIGEST = 2,
   NTLM = 3,
   BEARER = 4,
   ANY = 5,
   ANYSAFE = 6
};
