// Named webhook targets of a driver's configuration: a room or channel name mapped to its URL.
#include "ncd-http.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovunicode.h>

namespace
{
std::string Utf8Text(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string out(utf8);
   MemFree(utf8);
   return out;
}
} // namespace

std::map<std::string, std::string> ReadTargetMap(Config *config, const wchar_t *path, const wchar_t *tag, const wchar_t *addedMessage)
{
   std::map<std::string, std::string> targets;
   auto entries = config->getSubEntries(path, L"*");
   for (int i = 0; entries != nullptr && i < entries->size(); i++)
   {
      const ConfigEntry *entry = entries->get(i);
      const wchar_t *url = (entry->getValueCount() > 0) ? entry->getValue(entry->getValueCount() - 1) : L"";
      targets[Utf8Text(entry->getName())] = Utf8Text(url);
      ovlog_debug_tag(tag, 5, addedMessage, entry->getName(), url);
   }
   return targets;
}
