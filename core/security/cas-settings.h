// The CAS settings as ticket validation uses them: the request it sends, and
// the proxies a proxied ticket may have passed.
#pragma once

#include <cstdint>
#include <string>

struct CASRequest
{
   std::string host;
   uint16_t port;
   std::string trustedCAFile;
   // Holds the ticket: wiped by the destructor.
   std::string text;
   ~CASRequest();
};

// The validation request for the ticket; false when the host or the
// validation URL is not configured or was refused as invalid.
bool CASBuildRequest(const char *ticket, CASRequest *request);

bool CASIsAllowedProxy(const char *proxy);
