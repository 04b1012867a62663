// The configuration poll's Modbus TCP probe: whether the device answers,
// and its identification.
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-modbus-identification.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"

#include <ovlog.h>
#include <ovsrv-modbus-transport.h>

#define MODBUS_PROBE_TAG L"poll.conf"

// The field takes the text when it is another; true then.
static bool StoreIfDifferent(SharedString *field, const wchar_t *text)
{
   if (field->equals(text))
      return false;
   *field = SharedString(text);
   return true;
}

bool Node::confPollModbus()
{
   uint32_t flags = getFlags();
   if (((getCapabilities() & NC_IS_MODBUS_TCP) && (getState() & NSF_MODBUS_UNREACHABLE)) ||
       !IsUsableUnicastAddress(getPrimaryIpAddress()) || (flags & NF_DISABLE_MODBUS))
   {
      sendPollerMsg(L"   Modbus TCP polling is %ls\r\n", (flags & NF_DISABLE_MODBUS) ? L"disabled" : L"not possible");
      return false;
   }
   sendPollerMsg(L"   Checking Modbus TCP...\r\n");
   ovlog_debug_tag(MODBUS_PROBE_TAG, 5, L"ConfPoll(%ls): checking Modbus TCP", name);

   bool changed = false;
   std::unique_ptr<ModbusTransport> transport = createModbusTransport(getModbusUnitId());
   if (transport == nullptr)
   {
      ovlog_debug_tag(MODBUS_PROBE_TAG, 5, L"ConfPoll(%ls): cannot create transport for Modbus TCP", name);
      sendPollerMsg(L"   Modbus TCP connection is not possible\r\n");
   }
   else if (ModbusOperationStatus status = transport->checkConnection(); status != MODBUS_STATUS_SUCCESS)
   {
      ovlog_debug_tag(MODBUS_PROBE_TAG, 5, L"ConfPoll(%ls): device does not respond to Modbus TCP request (%ls)", name,
                      GetModbusStatusText(status));
      sendPollerMsg(L"   Device does not respond to Modbus TCP request (%ls)\r\n", GetModbusStatusText(status));
   }
   else
   {
      sendPollerMsg(L"   Device is Modbus capable\r\n");
      bool restored;
      {
         LockGuard guard(m_mutex);
         m_capabilities |= NC_IS_MODBUS_TCP;
         restored = (m_state & NSF_MODBUS_UNREACHABLE) != 0;
         m_state &= ~NSF_MODBUS_UNREACHABLE;
      }
      if (restored)
      {
         EventBuilder(SYS_MODBUS_OK, id).post();
         sendPollerMsg(L"\x7Fi"
                       L"   Modbus connectivity restored\r\n");
      }
      NodeConfPollSteps::onProbeReachedNode(*this);
      changed = NodeConfPollSteps::readModbusIdentification(*this, transport.get());
   }
   ovlog_debug_tag(MODBUS_PROBE_TAG, 5, L"ConfPoll(%ls): check for Modbus TCP completed", name);
   return changed;
}

bool ReadModbusIdentificationForPoll(NetObj *object, ModbusTransport *transport, ModbusDeviceIdentification *identification)
{
   const wchar_t *name = object->getName();
   ModbusOperationStatus status = transport->readDeviceIdentification(identification);
   if (status != MODBUS_STATUS_SUCCESS)
   {
      ovlog_debug_tag(MODBUS_PROBE_TAG, 5, L"ConfPoll(%ls): cannot get device identification data via Modbus (%ls)", name,
                      GetModbusStatusText(status));
      object->sendPollerMsg(L"   Cannot get device identification data via Modbus (%ls)\r\n", GetModbusStatusText(status));
      return false;
   }
   ovlog_debug_tag(MODBUS_PROBE_TAG, 5,
                   L"ConfPoll(%ls): Modbus device identification successfully completed (vendor=\"%ls\", product-code=\"%ls\", "
                   L"product-name=\"%ls\"",
                   name, identification->vendorName, identification->productCode, identification->productName);
   object->sendPollerMsg(L"   Modbus device identification successfully completed\r\n");
   object->sendPollerMsg(L"      Vendor: %ls\r\n", identification->vendorName);
   object->sendPollerMsg(L"      Product code: %ls\r\n", identification->productCode);
   object->sendPollerMsg(L"      Product name: %ls\r\n", identification->productName);
   object->sendPollerMsg(L"      Revision: %ls\r\n", identification->revision);
   return true;
}

bool NodeConfPollSteps::readModbusIdentification(Node &node, ModbusTransport *transport)
{
   ModbusDeviceIdentification identification;
   if (!ReadModbusIdentificationForPoll(&node, transport, &identification))
      return false;
   LockGuard guard(node.m_mutex);
   bool changed = StoreIfDifferent(&node.m_system.vendor, identification.vendorName);
   changed |= StoreIfDifferent(&node.m_system.productName, identification.productName);
   changed |= StoreIfDifferent(&node.m_system.productCode, identification.productCode);
   changed |= StoreIfDifferent(&node.m_system.productVersion, identification.revision);
   return changed;
}
