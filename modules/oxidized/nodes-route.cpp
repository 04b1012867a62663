// GET "oxidized/nodes": the nodes registered with Oxidized, with address,
// model and group, as Oxidized's node source. A node's SSH login and
// password go only to a caller who may read that node's credentials.
#include "oxidized.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-sessions-webapi.h>
#include <ovunicode-string.h>

namespace
{
void SetText(json_t *entry, const char *member, const String &text, size_t maxBytes)
{
   if (!text.isEmpty())
      json_object_set_new(entry, member, json_string(WideToUTF8Prefix(text.cstr(), maxBytes).c_str()));
}

json_t *NodeEntry(const Node &node, uint32_t userId)
{
   json_t *entry = json_object();
   json_object_set_new(entry, "name", json_string(std::to_string(node.getId()).c_str()));
   json_object_set_new(entry, "ip", json_string(WideToUTF8Prefix(node.getPrimaryIpAddress().toString().cstr(), 63).c_str()));
   SetText(entry, "model", String(node.getCustomAttribute(ATTR_OXIDIZED_MODEL).cstr()), 63);
   SetText(entry, "group", String(node.getCustomAttribute(ATTR_OXIDIZED_GROUP).cstr()), 127);
   if (node.checkAccessRights(userId, OBJECT_ACCESS_READ_CREDENTIALS))
   {
      SetText(entry, "username", node.getSshLogin(), 127);
      SetText(entry, "password", node.getSshPassword(), 127);
   }
   return entry;
}
} // namespace

int H_OxidizedNodes(Context *context)
{
   json_t *nodes = json_array();
   std::unique_ptr<SharedObjectArray<NetObj>> snapshot = g_idxNodeById.getObjects();
   for (int i = 0; i < snapshot->size(); i++)
   {
      auto node = static_cast<Node *>(snapshot->get(i));
      if (IsRegisteredWithOxidized(*node))
         json_array_append_new(nodes, NodeEntry(*node, context->getUserId()));
   }
   char *body = json_dumps(nodes, 0);
   context->setResponseData(body, strlen(body), "application/json");
   MemFree(body);
   json_decref(nodes);
   return 200;
}
