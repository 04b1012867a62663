// The sub-tree below an object as nested summaries. An object reachable
// through several parents appears under each of them; the set of objects on
// the current path from the root ends a cycle at the repeated object.
#include "object-reads.h"
#include "object-filters.h"
#include "object-forms.h"

#include <algorithm>

namespace
{
constexpr int32_t SUBTREE_DEFAULT_DEPTH = 10;
constexpr int32_t SUBTREE_MAX_DEPTH = 100;

typedef std::unordered_set<uint32_t> ObjectPathSet;

struct SubTreeWalk
{
   uint32_t userId;
   const ObjectClassSet &classes;
   int32_t depthLimit;
};

// Whether a visible object of the set lies below the object within the limit.
bool SubTreeHasMatchingClass(const NetObj &object, const SubTreeWalk &walk, ObjectPathSet *path, int32_t depth)
{
   if ((path->count(object.getId()) != 0) || (depth >= walk.depthLimit))
      return false;
   path->insert(object.getId());
   bool found = false;
   std::unique_ptr<SharedObjectArray<NetObj>> children(object.getChildren(-1));
   for (int i = 0; (i < children->size()) && !found; i++)
   {
      NetObj *child = children->get(i);
      if (IsObjectVisible(*child, walk.userId))
         found = MatchesClassSet(*child, walk.classes) || SubTreeHasMatchingClass(*child, walk, path, depth + 1);
   }
   path->erase(object.getId());
   return found;
}

json_t *BuildObjectSubTree(const NetObj &object, const SubTreeWalk &walk, ObjectPathSet *path, int32_t depth)
{
   json_t *result = json_array();
   if ((path->count(object.getId()) != 0) || (depth >= walk.depthLimit))
      return result;
   path->insert(object.getId());
   std::unique_ptr<SharedObjectArray<NetObj>> children(object.getChildren(-1));
   for (int i = 0; i < children->size(); i++)
   {
      NetObj *child = children->get(i);
      if (!IsObjectVisible(*child, walk.userId))
         continue;
      if (!MatchesClassSet(*child, walk.classes))
      {
         ObjectPathSet freshPath;
         if (!SubTreeHasMatchingClass(*child, walk, &freshPath, depth + 1))
            continue;
      }
      json_t *childJson = ObjectSummaryWithRights(*child, walk.userId);
      json_t *grandChildren = BuildObjectSubTree(*child, walk, path, depth + 1);
      if (json_array_size(grandChildren) > 0)
         json_object_set_new(childJson, "children", grandChildren);
      else
         json_decref(grandChildren);
      json_array_append_new(result, childJson);
   }
   path->erase(object.getId());
   return result;
}
} // namespace

int H_ObjectSubTree(Context *context)
{
   ObjectClassSet classes = ClassSetFromList(context->getQueryParameter("class"));
   int32_t depthLimit = std::min(context->getQueryParameterAsInt32("maxDepth", SUBTREE_DEFAULT_DEPTH), SUBTREE_MAX_DEPTH);
   SubTreeWalk walk{context->getUserId(), classes, depthLimit};
   return AnswerForReadableObject(context, [&walk](NetObj &object) {
      ObjectPathSet path;
      return BuildObjectSubTree(object, walk, &path, 0);
   });
}
