// The HTTP client library started once per process, and the routes tests give requests.
#include "ovcurl.h"

#include <curl/curl.h>

#include <mutex>

namespace
{
std::mutex s_routesLock;
LibCURLTestRoutes s_routes;
} // namespace

bool InitializeLibCURL()
{
   if (GetLibCURLTestRoutes().failInitialization)
      return false;
   static std::once_flag once;
   static bool started = false;
   std::call_once(once, [] { started = (curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK); });
   return started;
}

void SetLibCURLTestRoutes(const LibCURLTestRoutes &routes)
{
   std::lock_guard<std::mutex> guard(s_routesLock);
   s_routes = routes;
}

LibCURLTestRoutes GetLibCURLTestRoutes()
{
   std::lock_guard<std::mutex> guard(s_routesLock);
   return s_routes;
}
