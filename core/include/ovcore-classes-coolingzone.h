// A cooling zone: one cooling area or plant inside a facility, holding the
// nodes, racks and sensors it cools. It is a data collection container:
// members by hand or by filter, items of its own.
//
// The kind of area and its rated capacity are kept, shown and stored in
// `cooling_zones` (written when CHANGE_CLASS_DATA is set), but the server
// does not act on them. A cooling zone without its row does not load.
//
// Thread-safety: as DataCollectionContainer; the two fields are guarded by
// the object's mutex.
#pragma once

#include "ovcore-classes-dc-container.h"

#include <jansson.h>

class OVCPMessage;

enum CoolingZoneType
{
   COOLING_ZONE_PLANT = 0,
   COOLING_ZONE_ZONE = 1,
   COOLING_ZONE_OTHER = 2
};

// The type of a stored or received code: anything outside 0 to 2 is OTHER.
CoolingZoneType CoolingZoneTypeOrOther(int64_t code);
// "PLANT", "ZONE" or "OTHER"; any value above 2 is "OTHER".
const char *CoolingZoneTypeName(CoolingZoneType type);
// Exactly the three names, in any letter case; false for any other text,
// leaving *type as it was.
bool CoolingZoneTypeFromName(const char *name, CoolingZoneType *type);

class CoolingZone : public DataCollectionContainer
{
 public:
   // For the tree load: OTHER, capacity 0.
   CoolingZone();
   explicit CoolingZone(const wchar_t *name);
   // A client's creation: a type outside 0 to 2 is OTHER.
   CoolingZone(const wchar_t *name, const OVCPMessage &request);
   // Reads "zoneType" (a code or a name; anything else is OTHER) and
   // "ratedCapacity" (a number as requests give it, default 0) of a
   // creation request.
   CoolingZone(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_COOLINGZONE; }
   bool passesPortStopListDown() const override { return true; }
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // The sub-object "coolingZone": "zoneType" a code 0 to 2 or a name,
   // "ratedCapacity" a non-negative integer; any other value refuses the
   // whole request with RCC_INVALID_ARGUMENT.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Adds "coolingZone": coolingZoneConfigToJson().
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   // {"zoneType": its name, "ratedCapacity"}; the caller's.
   json_t *coolingZoneConfigToJson() const;
   CoolingZoneType getZoneType() const;
   int32_t getRatedCapacity() const;

 private:
   CoolingZoneType m_zoneType;
   int32_t m_ratedCapacity;
};
