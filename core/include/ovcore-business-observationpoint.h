// A traffic observation point: one place in the network (a span port, a
// tap, a flow exporter) that a traffic observer watches; its metrics and
// tables come from the observer's traffic connector.
//
// Its observer's configuration poll creates it and keeps what the analyser
// reports of it (ObservationPointDetails); a change of its state posts an
// event. Its row in observation_points brings it back below its observer
// at the next start. Clients change only whether it is in scope (host
// matching runs for it) and its zone; leaving scope forgets its host
// records.
//
// Thread-safety: as DataCollectionTarget; the reported details are read and
// written under m_mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <jansson.h>

#include <ctime>
#include <memory>
#include <string>

class Table;
class TrafficObserver;
struct ObservationPointDescriptor;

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
   uint32_t observerId = 0;
};

class ObservationPoint : public DataCollectionTarget
{
 public:
   explicit ObservationPoint(const wchar_t *name);

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Links the point below its traffic observer again.
   void postLoad() override;
   // Waits until no status poll is pending, then forgets the host records.
   void prepareForDeletion() override;
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   uint32_t modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session) override;
   // "inScope" (true or false) and "zoneUIN" (an integer); any other type
   // is RCC_INVALID_ARGUMENT.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   uint32_t modifyFromJSONInternalStage2(json_t *data, GenericClientSession *session) override;
   json_t *toJson(uint32_t flags) override;
   // Minor while inactive, normal while active, else unknown.
   int getAdditionalMostCriticalStatus(StringBuffer *explanation) override;
   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;

   int getObjectClass() const override { return OBJECT_OBSERVATIONPOINT; }
   // The point's own zone; -1 when it has none of its own.
   int32_t getZoneUIN() const override;
   // The own zone, else the owner's, else -1.
   int32_t getEffectiveZoneUIN() const;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // What the owner's traffic connector answers for this point;
   // NOT_SUPPORTED without an owner, a connector or its function.
   DataCollectionError getMetricFromConnector(const wchar_t *name, wchar_t *buffer, size_t size);
   DataCollectionError getTableFromConnector(const wchar_t *name, std::shared_ptr<Table> *table);
   // The traffic observer origin.
   DataCollectionError getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size) override;
   DataCollectionError getTableFromOwnSource(int origin, const wchar_t *name, std::shared_ptr<Table> *table) override;
   // The traffic observer among the parents, or null.
   std::shared_ptr<TrafficObserver> getOwner() const;

   void setDetails(const ObservationPointDetails &details);
   // What a discovery of the observer reports; the first one sets the state
   // without an event.
   void updateFromDiscovery(const ObservationPointDescriptor &descriptor, uint32_t observerId);
   // A new state posts SYS_OBSERVATION_POINT_STATE_CHANGED; a new provider
   // state alone is only kept.
   void updateState(int16_t state, const char *providerState);
   // The traffic observer the point was discovered under.
   uint32_t getObserverId() const;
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
