// The physical location of an interface (chassis, module, PIC, port) from the positions of the
// hardware components above its port.
#include "ovsrv-component.h"

InterfacePhysicalLocation InterfacePhysicalLocationFromEntityMib(const Component *port)
{
   InterfacePhysicalLocation location = {};
   if (port->position > 0)
      location.port = port->position;

   bool moduleSeen = false;
   for (const Component *c = port->parent; c != nullptr; c = c->parent)
   {
      if (c->position <= 0)
         continue;
      if (c->componentClass == COMPONENT_CLASS_CHASSIS || c->componentClass == COMPONENT_CLASS_STACK)
      {
         location.chassis = c->position;
      }
      else if (c->componentClass == COMPONENT_CLASS_MODULE)
      {
         if (moduleSeen)
            location.pic = location.module;
         location.module = c->position;
         moduleSeen = true;
      }
   }
   return location;
}
