// An observation point as clients see and change it: its message fields and
// JSON form, whether it is in scope and its zone the only ones they set;
// leaving scope forgets its host records. Deleting a point waits for its
// status poll.
#include "ovcore-business-observation-hosts.h"
#include "ovcore-business-observationpoint.h"

#include <jansson.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <chrono>
#include <thread>

void ObservationPoint::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_OBSERVER_ID, m_details.observerId);
   msg->setFieldFromUtf8String(VID_EXTERNAL_ID, m_details.externalId.c_str());
   msg->setFieldFromUtf8String(VID_RESOURCE_TYPE, m_details.pointType.c_str());
   msg->setField(VID_IN_SCOPE, static_cast<int16_t>(m_details.inScope ? 1 : 0));
   msg->setField(VID_ZONE_UIN, m_details.zoneUIN);
   msg->setField(VID_SAMPLING_RATE, m_details.samplingRate);
   msg->setFieldFromUtf8String(VID_LOCAL_NETWORKS, m_details.localNetworks.c_str());
   msg->setField(VID_RESOURCE_STATE, m_details.state);
   msg->setFieldFromUtf8String(VID_PROVIDER_STATE, m_details.providerState.c_str());
   msg->setField(VID_LAST_DISCOVERY_TIME, static_cast<uint32_t>(m_details.lastDiscoveryTime));
}

uint32_t ObservationPoint::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_IN_SCOPE))
      m_details.inScope = msg.getFieldAsBoolean(VID_IN_SCOPE);
   if (msg.isFieldExist(VID_ZONE_UIN))
      m_details.zoneUIN = msg.getFieldAsInt32(VID_ZONE_UIN);
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

uint32_t ObservationPoint::modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_IN_SCOPE) && !msg.getFieldAsBoolean(VID_IN_SCOPE))
      DeleteObservationPointHosts(id);
   return DataCollectionTarget::modifyFromMessageInternalStage2(msg, session);
}

uint32_t ObservationPoint::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *inScope = json_object_get(data, "inScope");
   json_t *zone = json_object_get(data, "zoneUIN");
   if (((inScope != nullptr) && !json_is_boolean(inScope)) || ((zone != nullptr) && !json_is_integer(zone)))
      return RCC_INVALID_ARGUMENT;
   if (inScope != nullptr)
      m_details.inScope = json_is_true(inScope);
   if (zone != nullptr)
      m_details.zoneUIN = static_cast<int32_t>(json_integer_value(zone));
   return DataCollectionTarget::modifyFromJSONInternal(data, session);
}

uint32_t ObservationPoint::modifyFromJSONInternalStage2(json_t *data, GenericClientSession *session)
{
   if (json_is_false(json_object_get(data, "inScope")))
      DeleteObservationPointHosts(id);
   return DataCollectionTarget::modifyFromJSONInternalStage2(data, session);
}

json_t *ObservationPoint::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "observerId", json_integer(m_details.observerId));
   json_object_set_new(json, "externalId", json_string(m_details.externalId.c_str()));
   json_object_set_new(json, "pointType", json_string(m_details.pointType.c_str()));
   json_object_set_new(json, "inScope", json_boolean(m_details.inScope));
   json_object_set_new(json, "zoneUIN", json_integer(m_details.zoneUIN));
   json_object_set_new(json, "samplingRate", json_integer(m_details.samplingRate));
   json_object_set_new(json, "localNetworks", json_string(m_details.localNetworks.c_str()));
   json_object_set_new(json, "pointState", json_integer(m_details.state));
   json_object_set_new(json, "providerState", json_string(m_details.providerState.c_str()));
   json_object_set_new(json, "lastDiscoveryTime", json_integer(static_cast<json_int_t>(m_details.lastDiscoveryTime)));
   return json;
}

void ObservationPoint::prepareForDeletion()
{
   ovlog_debug_tag(L"obj.lifecycle", 4, L"ObservationPoint::prepareForDeletion(%ls [%u]): waiting for outstanding polls to finish", name, id);
   while (getPollState(0).isPendingElsewhere())
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   ovlog_debug_tag(L"obj.lifecycle", 4, L"ObservationPoint::prepareForDeletion(%ls [%u]): no outstanding polls left", name, id);
   DeleteObservationPointHosts(id);
   DataCollectionTarget::prepareForDeletion();
}
