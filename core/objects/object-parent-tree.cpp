// The console's tree of every path from the roots down to an object, with loops in the parent
// links cut where an object would come again.
#include "object-parent-tree.h"

#include "ovcore-objects-netobj.h"

#include <ovsrvconsole.h>

#include <memory>
#include <vector>

namespace
{
// The top node has no object; its children are the roots.
struct ParentTreeNode
{
   std::shared_ptr<NetObj> object;
   ObjectArray<ParentTreeNode> children{0, 8, Ownership::True};

   ParentTreeNode *childFor(const std::shared_ptr<NetObj> &childObject)
   {
      for (int i = 0; i < children.size(); i++)
         if (children.get(i)->object->getId() == childObject->getId())
            return children.get(i);
      auto node = new ParentTreeNode;
      node->object = childObject;
      children.add(node);
      return node;
   }
};
}

// The path runs from the queried object up to a root; it joins the tree
// from the root down, sharing the nodes of paths already there.
static void AddPath(ParentTreeNode *top, const std::vector<std::shared_ptr<NetObj>> &path)
{
   ParentTreeNode *node = top;
   for (auto it = path.rbegin(); it != path.rend(); ++it)
      node = node->childFor(*it);
}

// A loop in the parent links is cut where an object would come again.
static void BuildParentTree(const std::shared_ptr<NetObj> &object, std::vector<std::shared_ptr<NetObj>> *path, ParentTreeNode *top)
{
   for (const std::shared_ptr<NetObj> &onPath : *path)
      if (onPath->getId() == object->getId())
         return;

   path->push_back(object);
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object->getParents(-1));
   if (parents->isEmpty())
      AddPath(top, *path);
   for (int i = 0; i < parents->size(); i++)
      BuildParentTree(parents->getShared(i), path, top);
   path->pop_back();
}

static void PrintTreeLevel(ServerConsole *console, const ParentTreeNode &node, const String &prefix)
{
   for (int i = 0; i < node.children.size(); i++)
   {
      const ParentTreeNode &child = *node.children.get(i);
      if (node.object == nullptr)
      {
         console->printf(L"%ls [%u]\n", child.object->getName(), child.object->getId());
         PrintTreeLevel(console, child, prefix);
      }
      else
      {
         console->printf(L"%ls +- %ls [%u]\n", prefix.cstr(), child.object->getName(), child.object->getId());
         PrintTreeLevel(console, child, prefix + ((i == node.children.size() - 1) ? L"    " : L" |  "));
      }
   }
}

void PrintParentTree(ServerConsole *console, const std::shared_ptr<NetObj> &object)
{
   ParentTreeNode top;
   std::vector<std::shared_ptr<NetObj>> path;
   BuildParentTree(object, &path, &top);
   PrintTreeLevel(console, top, String());
}
