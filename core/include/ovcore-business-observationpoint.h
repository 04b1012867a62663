// A traffic observation point: one place in the network (a span port, a
// tap, a flow exporter) that a traffic observer watches; its metrics and
// tables come from the observer's traffic connector.
//
// So far its name, its owner and what a discovery of its observer reports
// of it (ObservationPointDetails): nothing creates observation points yet,
// no connector is read from, nothing of it is stored and the tree load does
// not bring it back.
//
// Thread-safety: as DataCollectionTarget; the reported details are read and
// written under m_mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ctime>
#include <memory>
#include <string>

class Table;
class TrafficObserver;

// What the observer's connector reports of one point; texts are UTF-8.
struct ObservationPointDetails
{
   std::string externalId;
   std::string localNetworks;
   std::string providerState;
   std::string pointType;
   bool inScope = false;
   uint32_t samplingRate = 0;
   int16_t state = 0;
   time_t lastDiscoveryTime = 0;
   int32_t zoneUIN = -1; // -1: the observer's
};

class ObservationPoint : public DataCollectionTarget
{
 public:
   explicit ObservationPoint(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_OBSERVATIONPOINT; }
   // The point's own zone; -1 when it has none of its own.
   int32_t getZoneUIN() const override;
   // The own zone, else the owner's, else -1.
   int32_t getEffectiveZoneUIN() const;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // What the traffic connector answers; NOT_SUPPORTED until traffic
   // connectors exist.
   DataCollectionError getMetricFromConnector(const wchar_t *name, wchar_t *buffer, size_t size);
   DataCollectionError getTableFromConnector(const wchar_t *name, std::shared_ptr<Table> *table);
   // The traffic observer among the parents, or null.
   std::shared_ptr<TrafficObserver> getOwner() const;

   void setDetails(const ObservationPointDetails &details);
   std::string getExternalId() const;
   std::string getLocalNetworks() const;
   std::string getProviderState() const;
   std::string getPointType() const;
   bool isInScope() const;
   uint32_t getSamplingRate() const;
   int16_t getPointState() const;
   time_t getLastDiscoveryTime() const;

 private:
   ObservationPointDetails m_details;
};
