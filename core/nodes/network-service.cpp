// A network service's settings and its client and JSON forms.
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <jansson.h>

NetworkService::NetworkService() = default;

NetworkService::NetworkService(int serviceType, uint16_t protocol, uint16_t port, const wchar_t *request, const wchar_t *response,
                               const std::shared_ptr<Node> &hostNode, uint32_t pollerNode)
    : m_serviceType(serviceType), m_hostNode(hostNode), m_hostNodeId((hostNode != nullptr) ? hostNode->getId() : 0),
      m_pollerNode(pollerNode), m_protocol(protocol), m_port(port), m_request(request), m_response(response)
{
   m_creationTime = time(nullptr);
   m_isUnpublished = true;
}

uint32_t NetworkService::getPollerNodeId() const
{
   LockGuard guard(m_mutex);
   return m_pollerNode;
}

int32_t NetworkService::getPendingStatus() const
{
   LockGuard guard(m_mutex);
   return m_pendingStatus;
}

uint32_t NetworkService::getPollCount() const
{
   LockGuard guard(m_mutex);
   return m_pollCount;
}

uint32_t NetworkService::getResponseTime() const
{
   LockGuard guard(m_mutex);
   return m_responseTime;
}

void NetworkService::setIpAddress(const InetAddress &address)
{
   {
      LockGuard guard(m_mutex);
      m_ipAddress = address;
   }
   setModified(CHANGE_CLASS_DATA);
}

void NetworkService::setRequiredPolls(uint32_t requiredPolls)
{
   {
      LockGuard guard(m_mutex);
      m_requiredPolls = requiredPolls;
   }
   setModified(CHANGE_CLASS_DATA);
}

void NetworkService::onObjectDelete(const NetObj &object)
{
   bool cleared = false;
   {
      LockGuard guard(m_mutex);
      if ((m_pollerNode != 0) && (m_pollerNode == object.getId()))
      {
         m_pollerNode = 0;
         cleared = true;
         ovlog_debug_tag(L"netsvc", 3, L"NetworkService::onObjectDelete(%ls [%u]): poller node %ls [%u] deleted", name, id,
                         object.getName(), object.getId());
      }
   }
   if (cleared)
      setModified(CHANGE_CLASS_DATA);
   NetObj::onObjectDelete(object);
}

void NetworkService::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   msg->setField(VID_SERVICE_TYPE, static_cast<int16_t>(m_serviceType));
   msg->setField(VID_IP_ADDRESS, m_ipAddress);
   msg->setField(VID_IP_PROTO, m_protocol);
   msg->setField(VID_IP_PORT, m_port);
   msg->setField(VID_POLLER_NODE_ID, m_pollerNode);
   msg->setField(VID_SERVICE_REQUEST, m_request.cstr());
   msg->setField(VID_SERVICE_RESPONSE, m_response.cstr());
   msg->setField(VID_REQUIRED_POLLS, static_cast<int16_t>(m_requiredPolls));
   msg->setField(VID_RESPONSE_TIME, m_responseTime);
}

uint32_t NetworkService::checkMessageModification(const OVCPMessage &msg, ClientSession *session) const
{
   if (msg.isFieldExist(VID_POLLER_NODE_ID))
   {
      uint32_t pollerNode = msg.getFieldAsUInt32(VID_POLLER_NODE_ID);
      if (pollerNode != 0)
      {
         std::shared_ptr<NetObj> object = FindObjectById(pollerNode);
         if (object == nullptr)
            return RCC_INVALID_OBJECT_ID;
         if (object->getObjectClass() != OBJECT_NODE)
            return RCC_INCOMPATIBLE_OPERATION;
      }
   }
   return NetObj::checkMessageModification(msg, session);
}

uint32_t NetworkService::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_POLLER_NODE_ID))
      m_pollerNode = msg.getFieldAsUInt32(VID_POLLER_NODE_ID);
   if (msg.isFieldExist(VID_IP_ADDRESS))
      m_ipAddress = msg.getFieldAsInetAddress(VID_IP_ADDRESS);
   if (msg.isFieldExist(VID_SERVICE_TYPE))
      m_serviceType = msg.getFieldAsInt16(VID_SERVICE_TYPE);
   if (msg.isFieldExist(VID_IP_PROTO))
      m_protocol = msg.getFieldAsUInt16(VID_IP_PROTO);
   if (msg.isFieldExist(VID_IP_PORT))
      m_port = msg.getFieldAsUInt16(VID_IP_PORT);
   if (msg.isFieldExist(VID_REQUIRED_POLLS))
      m_requiredPolls = msg.getFieldAsUInt16(VID_REQUIRED_POLLS);
   if (msg.isFieldExist(VID_SERVICE_REQUEST))
      m_request = ReadSharedString(msg, VID_SERVICE_REQUEST);
   if (msg.isFieldExist(VID_SERVICE_RESPONSE))
      m_response = ReadSharedString(msg, VID_SERVICE_RESPONSE);
   return NetObj::modifyFromMessageInternal(msg, session);
}

static json_t *TextOrNull(const SharedString &text)
{
   return text.isNull() ? json_null() : json_string_w(text.cstr());
}

json_t *NetworkService::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "serviceType", json_integer(m_serviceType));
   json_object_set_new(json, "pollerNode", json_integer(m_pollerNode));
   json_object_set_new(json, "protocol", json_integer(m_protocol));
   json_object_set_new(json, "port", json_integer(m_port));
   json_object_set_new(json, "ipAddress", m_ipAddress.toJson());
   json_object_set_new(json, "request", TextOrNull(m_request));
   json_object_set_new(json, "response", TextOrNull(m_response));
   json_object_set_new(json, "pendingStatus", json_integer(m_pendingStatus));
   json_object_set_new(json, "pollCount", json_integer(m_pollCount));
   json_object_set_new(json, "requiredPollCount", json_integer(m_requiredPolls));
   json_object_set_new(json, "responseTime", json_integer(m_responseTime));
   return json;
}
