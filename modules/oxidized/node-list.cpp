// Oxidized's node list ("nodes.json"), kept for a minute so that status
// requests for many nodes cost one call, with an older list standing in
// while Oxidized does not answer; and the reload request that makes
// Oxidized read the node route again.
#include "oxidized.h"

#include <ovlog.h>

#include <cstring>
#include <mutex>

static std::mutex s_nodeListMutex;
static json_t *s_nodeList = nullptr; // guarded by s_nodeListMutex
static time_t s_nodeListTime = 0;

json_t *GetOxidizedNodeList()
{
   {
      std::lock_guard<std::mutex> lock(s_nodeListMutex);
      if ((s_nodeList != nullptr) && (time(nullptr) - s_nodeListTime <= 59))
         return json_incref(s_nodeList);
   }
   json_t *list = OxidizedGetJson("nodes.json");
   std::lock_guard<std::mutex> lock(s_nodeListMutex);
   if (list != nullptr)
   {
      json_decref(s_nodeList);
      s_nodeList = list;
      s_nodeListTime = time(nullptr);
   }
   return json_incref(s_nodeList);
}

void InvalidateOxidizedNodeList()
{
   std::lock_guard<std::mutex> lock(s_nodeListMutex);
   s_nodeListTime = 0;
}

json_t *FindOxidizedNode(json_t *list, const char *name)
{
   size_t index;
   json_t *entry;
   json_array_foreach(list, index, entry)
   {
      const char *entryName = json_string_value(json_object_get(entry, "name"));
      if ((entryName != nullptr) && !strcmp(entryName, name))
         return entry;
   }
   return nullptr;
}

void TriggerOxidizedReload()
{
   json_t *answer = OxidizedGetJson("reload.json");
   if (answer != nullptr)
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"Oxidized node list reload triggered");
   else
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4, L"Failed to trigger Oxidized node list reload");
   json_decref(answer);
}
