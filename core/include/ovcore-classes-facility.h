// A facility: a site such as a data centre building, holding the nodes,
// racks, rooms, power domains and cooling zones that are in it. It is a
// data collection container: members by hand or by filter, items of its
// own.
//
// Its settlement lag and its identifier at an outside provider are kept,
// shown and stored in `facilities` (written when CHANGE_CLASS_DATA is set),
// but the server does not act on them. A facility without its row does not
// load.
//
// Thread-safety: as DataCollectionContainer; the two fields are guarded by
// the object's mutex.
#pragma once

#include "ovcore-classes-dc-container.h"

#include <ovstring.h>

#include <jansson.h>

class OVCPMessage;

// Longest provider identifier kept.
#define FACILITY_PROVIDER_ID_MAX_LENGTH 63

class Facility : public DataCollectionContainer
{
 public:
   // For the tree load: lag 5, no provider.
   Facility();
   explicit Facility(const wchar_t *name);
   // A client's creation: a lag below 0 or absent is 5.
   Facility(const wchar_t *name, const OVCPMessage &request);
   // Reads "settlementLag" (a number as requests give it; default 5, never
   // negative) and "providerId" (a string) of a creation request.
   Facility(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_FACILITY; }
   bool passesPortStopListDown() const override { return true; }
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   // A negative lag refuses the whole request.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // The sub-object "facility": "settlementLag" a non-negative integer,
   // "providerId" a string or null (none); any other value refuses the
   // whole request with RCC_INVALID_ARGUMENT.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Adds "facility": facilityConfigToJson().
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   // {"settlementLag", "providerId" (empty text for none), "engineEnabled"
   // (true while a provider is set)}; the caller's.
   json_t *facilityConfigToJson() const;
   int32_t getSettlementLag() const;
   String getProviderId() const;

 private:
   int32_t m_settlementLag;
   String m_providerId; // empty: none
};
