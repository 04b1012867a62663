// The registry of the server's components: names registered once each during start-up, then
// tested and sent to clients in messages and JSON.
#include "ovcore-kernel-components.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovstrlist.h>

#include <jansson.h>

// Filled during start-up only, read without a lock afterwards.
static StringList s_components;

void RegisterComponent(const wchar_t *name)
{
   if (!s_components.contains(name))
      s_components.add(name);
}

bool IsComponentRegistered(const wchar_t *name)
{
   return s_components.contains(name);
}

void FillComponentsMessage(OVCPMessage *msg)
{
   s_components.fillMessage(msg, VID_LIST_BASE_2, VID_NUM_COMPONENTS);
}

json_t *ComponentsToJson()
{
   return s_components.toJson();
}
