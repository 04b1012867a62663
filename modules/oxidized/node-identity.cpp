// How Oxidized knows a node (its id in decimal and its optional group) and
// the registration mark.
#include "oxidized.h"

#include <ovcore-nodes-node.h>

#include <ovunicode-string.h>

bool IsRegisteredWithOxidized(const Node &node)
{
   return !node.getCustomAttribute(ATTR_OXIDIZED_MODEL).isEmpty();
}

OxidizedNodeIdentity GetOxidizedNodeIdentity(const Node &node)
{
   OxidizedNodeIdentity identity;
   identity.name = std::to_string(node.getId());
   identity.group = WideToUTF8Prefix(node.getCustomAttribute(ATTR_OXIDIZED_GROUP).cstr(), 127);
   if (identity.group == "default")
      identity.group.clear();
   return identity;
}
