// A sensor's status and configuration polls: Modbus reachability through
// the gateway node, the device identification, and the templates' and
// containers' rules.
#include "poll-tags.h"

#include "ovcore-classes-sensor.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events.h"
#include "ovcore-nodes-modbus-identification.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-modbus-transport.h>


bool Sensor::setModbusReachable()
{
   {
      LockGuard guard(m_mutex);
      if (!(m_state & SSF_MODBUS_UNREACHABLE))
         return false;
      m_state &= ~SSF_MODBUS_UNREACHABLE;
   }
   EventBuilder(SYS_MODBUS_OK, id).post();
   return true;
}

static std::unique_ptr<ModbusTransport> TransportThroughGateway(uint32_t gatewayNodeId, uint16_t unitId)
{
   auto gateway = std::static_pointer_cast<Node>(FindObjectById(gatewayNodeId, OBJECT_NODE));
   return (gateway != nullptr) ? gateway->createModbusTransport(unitId) : nullptr;
}

void Sensor::readDeviceIdentification(ModbusTransport *transport, bool *changed)
{
   ModbusDeviceIdentification identification;
   if (!ReadModbusIdentificationForPoll(this, transport, &identification))
      return;
   LockGuard guard(m_mutex);
   if (wcscmp(m_vendor, identification.vendorName) != 0)
   {
      m_vendor = identification.vendorName;
      *changed = true;
   }
   if (wcscmp(m_model, identification.productName) != 0)
   {
      m_model = identification.productName;
      *changed = true;
   }
}

bool Sensor::confPollModbus()
{
   auto gateway = std::static_pointer_cast<Node>(FindObjectById(getGatewayNodeId(), OBJECT_NODE));
   if ((gateway == nullptr) || !(gateway->getCapabilities() & NC_IS_MODBUS_TCP))
   {
      sendPollerMsg(L"   Modbus polling is not possible\r\n");
      return false;
   }
   sendPollerMsg(L"   Checking Modbus...\r\n");
   ovlog_debug_tag(CONF_POLL_TAG, 5, L"ConfPoll(%ls): checking Modbus", name);
   bool changed = false;
   std::unique_ptr<ModbusTransport> transport = gateway->createModbusTransport(getModbusUnitId());
   ModbusOperationStatus status = (transport != nullptr) ? transport->checkConnection() : MODBUS_STATUS_COMM_FAILURE;
   if (transport == nullptr)
   {
      ovlog_debug_tag(CONF_POLL_TAG, 5, L"ConfPoll(%ls): cannot create transport for Modbus", name);
      sendPollerMsg(L"   Modbus connection is not possible\r\n");
   }
   else if (status != MODBUS_STATUS_SUCCESS)
   {
      ovlog_debug_tag(CONF_POLL_TAG, 5, L"ConfPoll(%ls): device does not respond to Modbus TCP request (%ls)", name,
                      GetModbusStatusText(status));
      sendPollerMsg(L"   Device does not respond to Modbus TCP request (%ls)\r\n", GetModbusStatusText(status));
   }
   else
   {
      sendPollerMsg(L"   Device is Modbus capable\r\n");
      {
         LockGuard guard(m_mutex);
         m_capabilities |= SC_MODBUS_TCP;
      }
      if (setModbusReachable())
         sendPollerMsg(L"\x7Fi   Modbus connectivity restored\r\n");
      readDeviceIdentification(transport.get(), &changed);
   }
   ovlog_debug_tag(CONF_POLL_TAG, 5, L"ConfPoll(%ls): check for Modbus completed", name);
   return changed;
}

void Sensor::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   int64_t startTime;
   if (!beginPoll(configurationPollState(), poller, session, requestId, &startTime))
      return;
   ovlog_debug_tag(CONF_POLL_TAG, 5, L"Starting configuration poll of sensor \"%ls\" [%u] (flags = %08x)", name, id, m_flags);

   bool changed = confPollModbus();

   poller->setStatus(L"hook");
   executeHookScript(L"ConfigurationPoll");
   poller->setStatus(L"autobind");
   if (ConfigReadBoolean(L"Objects.Sensors.TemplateAutoApply", false))
      applyTemplates();
   if (ConfigReadBoolean(L"Objects.Sensors.ContainerAutoBind", false))
      updateContainerMembership();

   sendPollerMsg(L"Finished configuration poll of sensor %ls\r\n", name);
   sendPollerMsg(L"Sensor configuration was%lschanged after poll\r\n", changed ? L" " : L" not ");
   updateAssets();
   {
      LockGuard guard(m_mutex);
      m_runtimeFlags &= ~ODF_NEW_OBJECT;
      m_runtimeFlags |= ODF_CONFIGURATION_POLL_PASSED;
   }
   endPoll(configurationPollState(), startTime);
   ovlog_debug_tag(CONF_POLL_TAG, 5, L"Finished configuration poll of sensor \"%ls\" [%u]", name, id);
   if (changed)
      setModified(CHANGE_SENSOR);
}

void Sensor::checkModbusReachability()
{
   ovlog_debug_tag(STATUS_POLL_TAG, 6, L"StatusPoll(%ls): checking Modbus", name);
   sendPollerMsg(L"Checking Modbus connectivity\r\n");
   std::unique_ptr<ModbusTransport> transport = TransportThroughGateway(getGatewayNodeId(), getModbusUnitId());
   ModbusOperationStatus status = (transport != nullptr) ? transport->checkConnection() : MODBUS_STATUS_COMM_FAILURE;
   if (status == MODBUS_STATUS_SUCCESS)
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 7, L"StatusPoll(%ls): connected to device via Modbus", name);
      if (setModbusReachable())
         sendPollerMsg(L"\x7FiModbus connectivity restored\r\n");
   }
   else
   {
      ovlog_debug_tag(STATUS_POLL_TAG, 6, L"StatusPoll(%ls): Modbus is unreachable (%ls)", name, GetModbusStatusText(status));
      sendPollerMsg(L"\x7F" L"eCannot connect to device via Modbus (%ls)\r\n", GetModbusStatusText(status));
      bool lost;
      {
         LockGuard guard(m_mutex);
         lost = !(m_state & SSF_MODBUS_UNREACHABLE);
         m_state |= SSF_MODBUS_UNREACHABLE;
      }
      if (lost)
         EventBuilder(SYS_MODBUS_UNREACHABLE, id).post();
   }
   ovlog_debug_tag(STATUS_POLL_TAG, 7, L"StatusPoll(%ls): Modbus check finished", name);
}

void Sensor::statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   int64_t startTime;
   if (!beginPoll(statusPollState(), poller, session, requestId, &startTime))
      return;
   sendPollerMsg(L"Starting status poll of sensor %ls\r\n", name);
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"Starting status poll of sensor \"%ls\" [%u]", name, id);
   uint32_t stateBefore = getState();

   if (getCapabilities() & SC_MODBUS_TCP)
   {
      poller->setStatus(L"check Modbus");
      checkModbusReachability();
   }
   calculateCompoundStatus(true);
   poller->setStatus(L"hook");
   executeHookScript(L"StatusPoll");
   if (getState() != stateBefore)
      setModified(CHANGE_SENSOR);

   sendPollerMsg(L"Finished status poll of sensor %ls\r\n", name);
   sendPollerMsg(L"Sensor status after poll is %ls\r\n", GetStatusAsText(getStatus(), true));
   endPoll(statusPollState(), startTime);
   ovlog_debug_tag(STATUS_POLL_TAG, 5, L"Finished status poll of sensor \"%ls\" [%u]", name, id);
}
