// The node an object tool runs on for an object, and what object filters
// read of nodes.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-object-tools.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

namespace
{
std::shared_ptr<Node> NodeById(uint32_t id)
{
   return std::static_pointer_cast<Node>(FindObjectById(id, OBJECT_NODE));
}

bool ReadNodeFacts(const NetObj &object, ObjectToolNodeFacts *facts)
{
   if (object.getObjectClass() != OBJECT_NODE)
      return false;
   const Node &node = static_cast<const Node &>(object);
   facts->capabilities = node.getCapabilities();
   facts->snmpObjectId = node.getSnmpObjectId().toString();
   facts->platformName = node.getPlatformName();
   return true;
}

const bool s_nodeFactsReaderSet = []
{
   SetObjectToolNodeFactsReader(ReadNodeFacts);
   return true;
}();
} // namespace

std::shared_ptr<Node> GetParentNodeForObjectTool(const std::shared_ptr<NetObj> &object)
{
   if (object == nullptr)
      return nullptr;
   switch (object->getObjectClass())
   {
      case OBJECT_NODE:
         return std::static_pointer_cast<Node>(object);
      case OBJECT_INTERFACE:
         return static_cast<Interface &>(*object).getParentNode();
      case OBJECT_ACCESSPOINT:
         return NodeById(static_cast<AccessPoint &>(*object).getControllerId());
      case OBJECT_SENSOR:
         return NodeById(static_cast<Sensor &>(*object).getGatewayNodeId());
      default:
         return nullptr;
   }
}
