// Hardware components and their tree: linked by parent index and ordered by position, compared,
// put into client messages and printed on the console.
#include "ovsrv-component.h"

#include <ovcp.h>
#include <ovlog.h>
#include <ovsrvconsole.h>

#include <cwchar>

Component::Component(uint32_t index, const wchar_t *name)
    : Component(index, 2, 0, -1, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr)
{
}

Component::Component(uint32_t index, uint32_t componentClass, uint32_t parentIndex, int32_t position, uint32_t ifIndex,
                     const wchar_t *name, const wchar_t *description, const wchar_t *model, const wchar_t *serial,
                     const wchar_t *vendor, const wchar_t *firmware)
    : index(index), componentClass(componentClass), ifIndex(ifIndex), name(MemCopyStringW(name)),
      description(MemCopyStringW(description)), model(MemCopyStringW(model)), serial(MemCopyStringW(serial)),
      vendor(MemCopyStringW(vendor)), firmware(MemCopyStringW(firmware)), parentIndex(parentIndex), position(position),
      parent(nullptr), children(0, 16, Ownership::True)
{
}

Component::~Component()
{
   MemFree(name);
   MemFree(description);
   MemFree(model);
   MemFree(serial);
   MemFree(vendor);
   MemFree(firmware);
}

void Component::buildTree(ObjectArray<Component> *all)
{
   for (int i = 0; i < all->size(); i++)
   {
      Component *c = all->get(i);
      if (c->parentIndex == index && c->parentIndex != 0 && c != this && c->parent == nullptr)
      {
         children.add(c);
         c->parent = this;
         c->buildTree(all);
      }
   }
   children.sort([](const Component *a, const Component *b) { return (a->position > b->position) - (a->position < b->position); });
}

uint32_t Component::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, index);
   msg->setField(baseId + 1, parentIndex);
   msg->setField(baseId + 2, position);
   msg->setField(baseId + 3, componentClass);
   msg->setField(baseId + 4, ifIndex);
   const wchar_t *texts[] = {name, description, model, serial, vendor, firmware};
   for (uint32_t i = 0; i < 6; i++)
      if (texts[i] != nullptr)
         msg->setField(baseId + 5 + i, texts[i]);
   msg->setField(baseId + 19, static_cast<uint32_t>(children.size()));

   uint32_t fieldId = baseId + 20;
   for (int i = 0; i < children.size(); i++)
      fieldId = children.get(i)->fillMessage(msg, fieldId);
   return fieldId;
}

static bool SameText(const wchar_t *a, const wchar_t *b)
{
   return wcscmp(a != nullptr ? a : L"", b != nullptr ? b : L"") == 0;
}

bool Component::equals(const Component *other) const
{
   if (index != other->index || position != other->position || componentClass != other->componentClass || ifIndex != other->ifIndex ||
       parentIndex != other->parentIndex || children.size() != other->children.size())
      return false;
   if (!SameText(name, other->name) || !SameText(description, other->description) || !SameText(model, other->model) ||
       !SameText(serial, other->serial) || !SameText(vendor, other->vendor) || !SameText(firmware, other->firmware))
      return false;
   for (int i = 0; i < children.size(); i++)
      if (!children.get(i)->equals(other->children.get(i)))
         return false;
   return true;
}

void Component::print(ServerConsole *console, int level) const
{
   wchar_t ifIndexText[64] = L"";
   if (ifIndex != 0)
      swprintf(ifIndexText, 64, L" \x1b[33;1m[ifIndex=%u]\x1b[0m", ifIndex);
   console->printf(L"%*ls\x1b[1m%d\x1b[0m \x1b[32;1m%-32ls\x1b[0m %ls%ls\n", level * 4, L"", index, name != nullptr ? name : L"",
                   description != nullptr ? description : L"", ifIndexText);
   for (int i = 0; i < children.size(); i++)
      children.get(i)->print(console, level + 1);
}

ComponentTree::ComponentTree(Component *root) : root(root), timestamp(time(nullptr))
{
}

ComponentTree::~ComponentTree()
{
   delete root;
}

void ComponentTree::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   if (root != nullptr)
      root->fillMessage(msg, baseId);
}

bool ComponentTree::equals(const ComponentTree *other) const
{
   if (root == nullptr || other->root == nullptr)
      return root == other->root;
   return root->equals(other->root);
}

std::shared_ptr<ComponentTree> AssembleComponentTree(ObjectArray<Component> *components, const wchar_t *nodeName)
{
   Component *root = components->findElement([](Component *c) { return c->parentIndex == 0; });
   if (root == nullptr)
   {
      for (int i = 0; i < components->size(); i++)
         delete components->get(i);
      return {};
   }
   root->buildTree(components);
   auto tree = std::make_shared<ComponentTree>(root);
   for (int i = 0; i < components->size(); i++)
   {
      Component *c = components->get(i);
      if (c != root && c->parent == nullptr)
      {
         ovlog_debug_tag(L"snmp.entity", 6,
                         L"BuildComponentTree(%ls): found element without parent but it is not root (index:%u, parentIndex:%u, name:%ls)",
                         nodeName, c->index, c->parentIndex, c->name);
         delete c;
      }
   }
   return tree;
}
