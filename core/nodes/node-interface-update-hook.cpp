// What runs for an interface the configuration poll changed: the
// "Hook::UpdateInterface" script, and the port flag and location the
// ENTITY-MIB component tree gives.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-script-objects.h"
#include "ovcore-script-objects-vm.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrv-component.h>

// Runs the node's update script for a changed interface, and walks the component tree to mark
// interfaces as physical ports and fill in locations they lack. The walk finds the interface by
// the component's ifIndex, changes it first and then runs the script, so the script sees the new
// values. A failing script is logged and reported, but the changes already made stay.
#define ENTITY_CLASS_PORT 10

// The script gets the interface twice, as the global $interface and as its argument; without such
// a script only a debug line is written.
void NodeInterfaceSync::executeInterfaceUpdateHook(Node &node, Interface *iface)
{
   static const wchar_t HOOK_NAME[] = L"Hook::UpdateInterface";
   ScriptVMHandle handle = CreateServerScriptVM(HOOK_NAME, node.self(), nullptr);
   if (!handle.isValid())
   {
      ovlog_debug_tag(L"poll.conf", 7, L"Node::executeInterfaceUpdateHook(%ls [%u]): hook script \"%ls\" not found", node.name, node.id,
                      HOOK_NAME);
      return;
   }
   OVSL_VM *vm = handle.vm;
   vm->setGlobalVariable(L"$interface", iface->createOVSLObject(vm));
   OVSL_Value *argument = iface->createOVSLObject(vm);
   if (!vm->run(1, &argument))
   {
      ovlog_debug_tag(L"poll.conf", 4, L"Node::executeInterfaceUpdateHook(%ls [%u]): hook script execution error: %ls", node.name, node.id,
                      vm->getErrorText());
      ReportScriptError(L"Object", (&node), 0, vm->getErrorText(), L"%ls", HOOK_NAME);
   }
   // Freed on success and failure alike, after the error text was read from it.
   delete vm;
}

static bool IsZeroLocation(const InterfacePhysicalLocation &location)
{
   return (location.chassis == 0) && (location.module == 0) && (location.pic == 0) && (location.port == 0);
}

void Node::updateInterfacesFromEntityMib(const Component *component)
{
   if (component == nullptr)
      return;
   std::shared_ptr<Interface> iface =
       ((component->componentClass == ENTITY_CLASS_PORT) && (component->ifIndex != 0)) ? findInterfaceByIndex(component->ifIndex) : nullptr;
   if (iface != nullptr)
   {
      // Remembered so that a changed flag alone still runs the hook, and flag and location
      // together run it once.
      bool flagSet = false;
      if (!iface->isPhysicalPort())
      {
         iface->setFlags(iface->getFlags() | IF_PHYSICAL_PORT);
         iface->setModified(CHANGE_PROPERTIES);
         flagSet = true;
         ovlog_debug_tag(L"poll.conf", 5, L"Node::updateInterfacesFromEntityMib(%ls [%u]): interface %ls marked as physical port", name, id,
                         iface->getName());
      }
      // Only an interface without a location takes one from the tree: 0/0/0/0 may become 1/0/0/4,
      // but a stored 1/0/0/4 stays.
      InterfacePhysicalLocation location =
          IsZeroLocation(iface->getPhysicalLocation()) ? InterfacePhysicalLocationFromEntityMib(component) : InterfacePhysicalLocation();
      if (!IsZeroLocation(location))
      {
         iface->setPhysicalLocation(location);
         ovlog_debug_tag(L"poll.conf", 5, L"Node::updateInterfacesFromEntityMib(%ls [%u]): interface %ls location set to %u/%u/%u/%u", name,
                         id, iface->getName(), location.chassis, location.module, location.pic, location.port);
         NodeInterfaceSync::executeInterfaceUpdateHook(*this, iface.get());
      }
      else if (flagSet)
      {
         NodeInterfaceSync::executeInterfaceUpdateHook(*this, iface.get());
      }
   }
   // Children are visited whatever the component itself is, since ports can sit below components
   // of other classes.
   for (int i = 0; i < component->children.size(); i++)
      updateInterfacesFromEntityMib(component->children.get(i));
}
