// Documents of any nesting without deep recursion: scripts can nest JSON
// nodes far deeper than the stack lets jansson free or write them.
#include "native-json.h"
#include <jansson.h>
#include <unordered_set>
#include <utility>
#include <vector>

static bool IsContainer(const json_t *json)
{
   return json_is_object(json) || json_is_array(json);
}

// Calls visit with every element of an array or member of an object.
template <typename Visitor> static void ForEachChild(json_t *json, Visitor visit)
{
   size_t index;
   json_t *element;
   json_array_foreach(json, index, element)
   {
      visit(element);
   }
   const char *key;
   json_t *member;
   json_object_foreach(json, key, member)
   {
      visit(member);
   }
}

// Takes a reference on every nested container and empties the node, so
// that freeing it frees no container in turn.
static void DetachContainers(json_t *json, std::vector<json_t *> *pending)
{
   ForEachChild(json, [pending](json_t *child) {
      if (IsContainer(child))
         pending->push_back(json_incref(child));
   });
   if (json_is_array(json))
      json_array_clear(json);
   else
      json_object_clear(json);
}

void JsonReleaseNode(json_t *json)
{
   std::vector<json_t *> pending;
   if (json != nullptr)
      pending.push_back(json);
   while (!pending.empty())
   {
      json_t *node = pending.back();
      pending.pop_back();
      if (node->refcount == 1 && IsContainer(node))
         DetachContainers(node, &pending);
      json_decref(node);
   }
}

bool JsonReaches(json_t *from, const json_t *target)
{
   std::vector<json_t *> pending{from};
   std::unordered_set<const json_t *> visited;
   while (!pending.empty())
   {
      json_t *node = pending.back();
      pending.pop_back();
      if (node == target)
         return true;
      if (IsContainer(node) && visited.insert(node).second)
         ForEachChild(node, [&pending](json_t *child) { pending.push_back(child); });
   }
   return false;
}

void JsonReplaceMember(json_t *object, const char *name, json_t *value)
{
   if (JsonReaches(value, object))
   {
      JsonReleaseNode(value);
      return;
   }
   json_t *previous = json_incref(json_object_get(object, name));
   json_object_set_new(object, name, value);
   JsonReleaseNode(previous);
}

bool JsonReplaceElement(json_t *array, size_t index, json_t *value)
{
   if (JsonReaches(value, array))
   {
      JsonReleaseNode(value);
      return false;
   }
   json_t *previous = json_incref(json_array_get(array, index));
   bool replaced = json_array_set_new(array, index, value) == 0;
   JsonReleaseNode(previous);
   return replaced;
}

bool JsonNestsWithin(json_t *json, int limit)
{
   std::vector<std::pair<json_t *, int>> pending{{json, 1}};
   while (!pending.empty())
   {
      auto [node, depth] = pending.back();
      pending.pop_back();
      if (!IsContainer(node))
         continue;
      if (depth > limit)
         return false;
      ForEachChild(node, [&pending, depth = depth](json_t *child) { pending.emplace_back(child, depth + 1); });
   }
   return true;
}
