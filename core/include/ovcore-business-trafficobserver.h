// A traffic observer: a traffic analyser reached through a named traffic
// connector with the observer's credentials; its observation points are
// its children.
//
// So far only what creation gives it: the connector name, the credentials
// and the synchronisation settings as text, the zone, the linked node and
// the removal policy and grace period of points that disappear; it has no
// polls yet, nothing of its own is stored and the tree load does not bring
// it back yet. The credentials are confidential: nothing here shows or
// logs them.
//
// The capability flags, product and version are what the observer's
// analyser reports of itself; they start at none.
//
// Thread-safety: as DataCollectionTarget; the connector settings are set
// once, at construction; the capability flags, product and version are read
// and written under m_mutex.
#pragma once

class OVCPMessage;

#include "ovcore-datacoll-target.h"

#include <ovstring.h>

#include <jansson.h>

#include <string>

class TrafficObserver : public DataCollectionTarget
{
 public:
   // Reads "connectorName", "credentials" and "syncConfig" (documents or
   // their text), "zoneUIN", "linkedNodeId", "removalPolicy" and
   // "gracePeriod" (default 30) of a creation request.
   TrafficObserver(const wchar_t *name, json_t *request);
   // A client's message: its fields are not read yet, so the new observer
   // starts from the defaults.
   TrafficObserver(const wchar_t *name, const OVCPMessage &request) : TrafficObserver(name, static_cast<json_t *>(nullptr)) {}

   int getObjectClass() const override { return OBJECT_TRAFFICOBSERVER; }
   int32_t getZoneUIN() const override { return m_zoneUIN; }
   // What the observer's traffic connector answers; NOT_SUPPORTED until
   // traffic connectors exist.
   DataCollectionError getMetricFromConnector(const wchar_t *name, wchar_t *buffer, size_t size);

   uint64_t getCapabilities() const;
   void setCapabilities(uint64_t capabilities);
   // UTF-8 copies; empty until the analyser has said.
   std::string getProduct() const;
   std::string getVersion() const;
   void setProductInfo(const std::string &product, const std::string &version);
   // A deep copy of the connector configuration (the credentials document;
   // null when there is none) for the caller to free, taken under the lock
   // so that the connector is called without it.
   String getConnectorName() const { return m_connectorName; }
   json_t *copyConnectorConfiguration() const;

 private:
   String m_connectorName;
   std::string m_credentials; // UTF-8 JSON; empty: none
   std::string m_syncConfig;  // UTF-8 JSON; empty: none
   int32_t m_zoneUIN;
   uint32_t m_linkedNodeId;
   int32_t m_removalPolicy;
   uint32_t m_gracePeriod;
   uint64_t m_capabilities = 0;
   std::string m_product;
   std::string m_version;
};
