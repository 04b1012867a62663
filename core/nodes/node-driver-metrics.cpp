// Metrics a node's network device driver reads from the device.
#include "ovcore-comm-device-context.h"
#include "ovcore-nodes-node.h"

#include <ovsrvndd.h>
#include <ovsnmp-transport.h>

// A metric of the node's device driver over a transport of its own;
// NOT_SUPPORTED without a driver that has metrics. Nodes keep no driver
// data yet, so the driver gets none.
DataCollectionError Node::getMetricFromDeviceDriver(const wchar_t *name, wchar_t *buffer, size_t size)
{
   NetworkDeviceDriver *driver = getDriver();
   if ((driver == nullptr) || !driver->hasMetrics())
      return DCE_NOT_SUPPORTED;
   std::unique_ptr<SNMP_Transport> transport = createSnmpTransport();
   if (transport == nullptr)
      return DCE_COMM_ERROR;
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport.get());
   return static_cast<DataCollectionError>(driver->getMetric(&context, this, nullptr, name, buffer, size));
}
