// A traffic observation point: one place in the network (a span port, a
// tap, a flow exporter) that a traffic observer watches; its metrics and
// tables come from the observer's traffic connector.
//
// So far only its name, its owner and what its provider says of it (type,
// local networks, state): nothing creates observation points yet, no
// connector is read from, nothing of it is stored and the tree load does
// not bring it back.
//
// Thread-safety: as DataCollectionTarget; the provider's texts are read and
// written under m_mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <memory>
#include <string>

class Table;
class TrafficObserver;

class ObservationPoint : public DataCollectionTarget
{
 public:
   explicit ObservationPoint(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_OBSERVATIONPOINT; }
   // What the traffic connector answers; NOT_SUPPORTED until traffic
   // connectors exist.
   DataCollectionError getMetricFromConnector(const wchar_t *name, wchar_t *buffer, size_t size);
   DataCollectionError getTableFromConnector(const wchar_t *name, std::shared_ptr<Table> *table);
   // The traffic observer among the parents, or null.
   std::shared_ptr<TrafficObserver> getOwner() const;

   // UTF-8 copies of what the provider says; empty until it has said.
   std::string getPointType() const;
   // The point's local networks as the provider gives them, one text.
   std::string getLocalNetworks() const;
   std::string getProviderState() const;
   void setProviderDetails(const std::string &pointType, const std::string &localNetworks, const std::string &providerState);

 private:
   std::string m_pointType;
   std::string m_localNetworks;
   std::string m_providerState;
};
