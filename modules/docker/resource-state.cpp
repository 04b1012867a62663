// A resource's state: a container's from its inspection, a network or
// volume is active when the Engine still knows it.
#include "docker.h"

#include <ovjson.h>

#include <cstring>
#include <string>

// Looks an identifier up as a container, then a network, then a volume, and stops at the first
// answer. A container's status word is turned into a state code by exact, case-sensitive
// comparison; a null or unlisted word gives RESOURCE_STATE_UNKNOWN. For networks and volumes being
// found is enough.
int16_t DockerStateCode(const char *state)
{
   static const std::pair<const char *, int16_t> states[] = {
       {"running", RESOURCE_STATE_ACTIVE},    {"restarting", RESOURCE_STATE_DEGRADED}, {"paused", RESOURCE_STATE_INACTIVE},
       {"exited", RESOURCE_STATE_INACTIVE},   {"dead", RESOURCE_STATE_FAILED},         {"created", RESOURCE_STATE_CREATING},
       {"removing", RESOURCE_STATE_DELETING},
   };
   for (const auto &entry : states)
      if ((state != nullptr) && !strcmp(state, entry.first))
         return entry.second;
   return RESOURCE_STATE_UNKNOWN;
}

int16_t DockerGetResourceState(const wchar_t *resourceId, char *providerState, size_t bufferSize, json_t *credentials)
{
   DockerClient client;
   if (!client.configure(credentials))
      return RESOURCE_STATE_UNKNOWN;
   std::string id = DockerPathSegment(resourceId);
   json_t *container = client.httpGet(("/containers/" + id + "/json").c_str());
   if (container != nullptr)
   {
      const char *state = json_string_value(json_object_get_by_path_a(container, "State/Status"));
      // The text belongs to the container document, so it is copied and translated before
      // json_decref frees it.
      snprintf(providerState, bufferSize, "%s", (state != nullptr) ? state : "");
      int16_t code = DockerStateCode(state);
      json_decref(container);
      return code;
   }
   json_t *other = client.httpGet(("/networks/" + id).c_str());
   if (other == nullptr)
      other = client.httpGet(("/volumes/" + id).c_str());
   // Leaves providerState unwritten, so a caller sees its own earlier text beside the unknown
   // state.
   if (other == nullptr)
      return RESOURCE_STATE_UNKNOWN;
   json_decref(other);
   snprintf(providerState, bufferSize, "active");
   return RESOURCE_STATE_ACTIVE;
}
