// Discovery: the Engine's containers, networks and volumes as one list of
// cloud resources, in that order; a kind whose list cannot be read is left
// out and the others still come.
#include "docker.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovstrmap.h>
#include <ovunicode-string.h>

#include <cstring>
#include <string>

namespace
{
// The map is new and passes to the caller. Labels that are missing, empty or not an object give
// null, while an object without a single string value gives an empty map.
StringMap *TagsOf(json_t *labels)
{
   if (!json_is_object(labels) || (json_object_size(labels) == 0))
      return nullptr;
   auto tags = new StringMap();
   const char *key;
   json_t *value;
   json_object_foreach(labels, key, value)
   {
      if (!json_is_string(value))
         continue;
      // The cuts are made after the conversion to wide characters, so they cannot fall inside a
      // UTF-8 sequence.
      tags->set(UTF8ToWide(key).substr(0, 255).c_str(), UTF8ToWide(json_string_value(value)).substr(0, 1023).c_str());
   }
   return tags;
}

// Callers check beforehand that idMember holds a string. The state fields are left to them, since
// containers report a state word and driver resources do not.
ResourceDescriptor *DescriptorOf(json_t *element, const char *idMember, const char *name, const char *type)
{
   auto descriptor = new ResourceDescriptor();
   CopyText(descriptor->cloudId, json_string_value(json_object_get(element, idMember)));
   CopyText(descriptor->name, name);
   CopyText(descriptor->type, type);
   descriptor->tags = TagsOf(json_object_get(element, "Labels"));
   return descriptor;
}

// The first non-empty address among the container's networks.
const char *ContainerAddress(json_t *container)
{
   const char *key;
   json_t *network;
   // A container without this path gives null here, over which the loop makes no pass, and the
   // result is the empty string. The address returned otherwise still belongs to the JSON document
   // and must be copied before that is released.
   json_object_foreach(json_object_get_by_path_a(container, "NetworkSettings/Networks"), key, network)
   {
      const char *address = json_string_value(json_object_get(network, "IPAddress"));
      if ((address != nullptr) && (*address != 0))
         return address;
   }
   return "";
}

// The tail points at the link to fill next, so an empty list needs no special case: the first
// descriptor goes into the caller's head pointer, the second into the first one's next. The final
// link is not written here, so the list's end rests on a new descriptor starting with a null next.
void Append(ResourceDescriptor **&tail, ResourceDescriptor *descriptor)
{
   *tail = descriptor;
   tail = &descriptor->next;
}

void DiscoverContainers(DockerClient &client, ResourceDescriptor **&tail)
{
   // Without all=true the Engine lists running containers only, and stopped ones would be missing
   // from the result.
   json_t *containers = client.httpGet("/containers/json?all=true");
   if (containers == nullptr)
      return;
   if (json_is_array(containers))
   {
      size_t i;
      json_t *container;
      json_array_foreach(containers, i, container)
      {
         if (!json_is_string(json_object_get(container, "Id")))
            continue;
         const char *name = json_string_value(json_array_get(json_object_get(container, "Names"), 0));
         // The Engine puts a slash before container names: "/web" becomes "web". Only the borrowed
         // pointer moves, the JSON string stays as it is.
         if ((name != nullptr) && (*name == '/'))
            name++;
         ResourceDescriptor *descriptor = DescriptorOf(container, "Id", name, "docker.container");
         const char *state = json_string_value(json_object_get(container, "State"));
         descriptor->state = DockerStateCode(state);
         CopyText(descriptor->providerState, state);
         CopyText(descriptor->host, ContainerAddress(container));
         Append(tail, descriptor);
      }
      // The number is the length of the answer's array, so elements skipped for lack of an Id are
      // counted too.
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"DiscoverContainers: found %zu containers", json_array_size(containers));
   }
   else
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 4, L"DiscoverContainers: unexpected response type");
   }
   json_decref(containers);
}

// Networks and volumes: named, always active, the driver as their state.
struct DriverResourceKind
{
   const char *path;
   const char *listMember; // null: the answer is the list
   const char *idMember;
   const char *type;
   const wchar_t *function;
   const wchar_t *plural;
   const wchar_t *unexpected;
};

const DriverResourceKind s_networks = {"/networks", nullptr, "Id", "docker.network", L"DiscoverNetworks", L"networks", L"type"};
// The Engine wraps volumes in an object, whereas networks come as a bare array. Volumes are
// identified by name, so the same member fills both the id and the name.
const DriverResourceKind s_volumes = {"/volumes", "Volumes", "Name", "docker.volume", L"DiscoverVolumes", L"volumes", L"structure"};

void DiscoverDriverResources(DockerClient &client, const DriverResourceKind &kind, ResourceDescriptor **&tail)
{
   json_t *answer = client.httpGet(kind.path);
   if (answer == nullptr)
      return;
   // The member is a borrowed reference, so releasing the answer at the end covers both cases. A
   // missing or null member is not an array and ends in the unexpected-response branch.
   json_t *list = (kind.listMember != nullptr) ? json_object_get(answer, kind.listMember) : answer;
   if (json_is_array(list))
   {
      size_t i;
      json_t *element;
      json_array_foreach(list, i, element)
      {
         if (!json_is_string(json_object_get(element, kind.idMember)))
            continue;
         ResourceDescriptor *descriptor = DescriptorOf(element, kind.idMember, json_string_value(json_object_get(element, "Name")), kind.type);
         descriptor->state = RESOURCE_STATE_ACTIVE;
         CopyText(descriptor->providerState, json_string_value(json_object_get(element, "Driver")));
         Append(tail, descriptor);
      }
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"%ls: found %zu %ls", kind.function, json_array_size(list), kind.plural);
   }
   else
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 4, L"%ls: unexpected response %ls", kind.function, kind.unexpected);
   }
   json_decref(answer);
}
} // namespace

// The caller owns the returned list. Null stands both for unusable credentials and for nothing
// found, and the filter argument has no effect.
ResourceDescriptor *DockerDiscover(json_t *credentials, const wchar_t *)
{
   DockerClient client;
   if (!client.configure(credentials))
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 4, L"DockerDiscover: failed to configure client");
      return nullptr;
   }
   ResourceDescriptor *first = nullptr;
   ResourceDescriptor **tail = &first;
   // The three calls share one tail, so each kind continues where the last one stopped, and a
   // failed request leaves the tail where it was.
   DiscoverContainers(client, tail);
   DiscoverDriverResources(client, s_networks, tail);
   DiscoverDriverResources(client, s_volumes, tail);
   return first;
}
