// What every form a web service definition arrives in shares: a method or
// an authentication type out of range is read as the first one.
#pragma once

#include <ovsrv-web-service.h>

#include <cstdint>

inline HttpRequestMethod HttpRequestMethodOrGet(int64_t code)
{
   return static_cast<HttpRequestMethod>(((code < 0) || (code > 4)) ? 0 : code);
}

inline WebServiceAuthType WebServiceAuthTypeOrNone(int64_t code)
{
   return static_cast<WebServiceAuthType>(((code < 0) || (code > 6)) ? 0 : code);
}
