// The tree handed to the SNMP library: one node per sub-identifier, the
// objects' information on the nodes they name.
#include "mib-compiler.h"

#include <ovsnmp-mib.h>
#include <ovunicode.h>

namespace
{
// Wide copy of a text, or null for an empty one; freed with the holder.
class WideText
{
   wchar_t *m_text;

public:
   // Null marks an absent text, and the tree code relies on it: a node whose name is null can
   // still be named later.
   explicit WideText(const std::string &text) : m_text(text.empty() ? nullptr : WideStringFromUTF8String(text.c_str())) {}
   ~WideText() { MemFree(m_text); }
   // Copying is barred because two holders would free the same buffer.
   WideText(const WideText &) = delete;
   WideText &operator=(const WideText &) = delete;
   const wchar_t *get() const { return m_text; }
};

std::string JoinedIndex(const MibObject &object)
{
   std::string text;
   for (const std::string &name : object.index)
   {
      if (!text.empty())
         text.append(", ");
      text.append(name);
   }
   return text;
}

void PlaceObject(SNMP_MIBObject *root, const MibObject &object)
{
   // These copies live until the whole walk ends, so the pointers handed to the node below stay
   // valid during the calls.
   WideText name(object.name), description(object.description), convention(object.textualConvention), hint(object.displayHint),
      index(JoinedIndex(object)), values(object.namedValues);
   SNMP_MIBObject *node = root;
   for (size_t i = 0; i < object.oid.size(); i++)
   {
      const MibSubId &id = object.oid[i];
      bool last = (i + 1 == object.oid.size());
      SNMP_MIBObject *child = node->findChildByID(id.value);
      if (child == nullptr)
      {
         if (last)
            child = new SNMP_MIBObject(id.value, name.get(), object.type, object.status, object.access, description.get(),
                                       convention.get(), hint.get(), index.get(), values.get());
         else
            child = new SNMP_MIBObject(id.value, WideText(id.name).get());
         node->addChild(child);
      }
      else if (last)
      {
         // The node exists already, either as a step on the way to a deeper object or from an
         // object with the same identifier. The later object's information replaces what was
         // there, but a name already given stays.
         child->setInfo(object.type, object.status, object.access, description.get(), convention.get(), hint.get(), index.get(),
                        values.get());
         if (child->getName() == nullptr)
            child->setName(name.get());
      }
      node = child;
   }
}
}

SNMP_MIBObject *BuildMibTree(MibModuleList &modules)
{
   SNMP_MIBObject *root = new SNMP_MIBObject();
   for (std::unique_ptr<MibModule> &module : modules)
   {
      ShowMibProgress(module->name.c_str());
      for (const std::unique_ptr<MibObject> &object : module->objects)
         if ((object->kind == MIB_KIND_TREE_OBJECT) && object->valid && !object->oid.empty())
            PlaceObject(root, *object);
      // Import targets in other modules may still point at these objects, so nothing may follow
      // them from here on. The list keeps its length but holds null entries.
      module.reset();
   }
   return root;
}
