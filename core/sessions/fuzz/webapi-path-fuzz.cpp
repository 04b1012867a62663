// Feeds arbitrary request paths to the web API's route lookup, on the
// built-in routes and routes with placeholders at every depth as modules
// register them. A found route's placeholder values are segments of the
// path, and there are never more of them than the path has segments.
#include "../webapi-builtin-routes.h"
#include "../webapi-routes.h"

#include <ovstrmap.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
int Answer(Context *)
{
   return 200;
}

void RegisterRoutes()
{
   RegisterBuiltInRoutes();
   static const char *const paths[] = {"v1/objects",
                                       "v1/objects/:object-id",
                                       "v1/objects/:object-id/data-collection/:dci-id/history",
                                       "v1/objects/:object-id/data-collection/current-values",
                                       "v1/objects/search",
                                       "v1/alarms/:alarm-id",
                                       "v1/alarms/:alarm-id/comments/:comment-id",
                                       "v1/:area/:item",
                                       "v1/ha/:section"};
   for (const char *path : paths)
      RouteBuilder(path).GET(Answer).build();
}

std::vector<std::string> Segments(const std::string &path)
{
   std::vector<std::string> segments;
   size_t start = 1;
   while (true)
   {
      size_t slash = path.find('/', start);
      segments.push_back(path.substr(start, slash - start));
      if (slash == std::string::npos)
         return segments;
      start = slash + 1;
   }
}

bool IsPlainShortText(const std::string &text)
{
   for (char c : text)
      if ((static_cast<unsigned char>(c) < 0x20) || (static_cast<unsigned char>(c) > 0x7E))
         return false;
   return text.size() < 255;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool registered = (RegisterRoutes(), true);
   (void)registered;

   std::string path(reinterpret_cast<const char *>(data), size);
   path = path.substr(0, path.find('\0'));
   StringMap placeholders;
   const RouteNode *route = FindRoute(path.c_str(), &placeholders);
   if ((route == nullptr) || (path.size() < 2))
      return 0;
   std::vector<std::string> segments = Segments(path);
   if (placeholders.size() > static_cast<int>(segments.size()))
      abort();
   if (!IsPlainShortText(path))
      return 0;
   for (const KeyValuePair<const wchar_t> &placeholder : placeholders)
   {
      bool found = false;
      for (const std::string &segment : segments)
         found = found || (std::wstring(segment.begin(), segment.end()) == placeholder.value);
      if (!found)
         abort();
   }
   return 0;
}
