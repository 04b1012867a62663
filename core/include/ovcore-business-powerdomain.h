// A power domain: one power source or distribution stage (grid entry,
// generator, UPS, PDU, busway), holding the nodes, racks and sensors it
// feeds. It is a data collection container: members by hand or by filter,
// items of its own.
//
// The kind of domain, the feed label and the rated power are kept, shown
// and stored in `power_domains` (written when CHANGE_CLASS_DATA is set),
// but the server does not act on them. A power domain without its row does
// not load. A domain that belongs to facilities lies only below domains
// whose facilities are among its own.
//
// Thread-safety: as DataCollectionContainer; the three fields are guarded
// by the object's mutex.
#pragma once

class OVCPMessage;

#include "ovcore-classes-dc-container.h"

#include <ovstring.h>

#include <jansson.h>

enum PowerDomainType
{
   POWER_DOMAIN_GRID_ENTRY = 0,
   POWER_DOMAIN_GENERATOR = 1,
   POWER_DOMAIN_UPS = 2,
   POWER_DOMAIN_PDU = 3,
   POWER_DOMAIN_BUSWAY = 4,
   POWER_DOMAIN_OTHER = 5
};

// The name of a code ("GRID_ENTRY", "GENERATOR", "UPS", "PDU", "BUSWAY",
// "OTHER"); any code not below 5 is "OTHER".
const char *PowerDomainTypeName(PowerDomainType type);
// Exactly the six names, in any letter case; false for any other text,
// leaving *type as it was.
bool PowerDomainTypeFromName(const char *name, PowerDomainType *type);
// A stored or received code; anything not below 5 is OTHER.
PowerDomainType PowerDomainTypeOrOther(int64_t code);

// Longest feed label kept.
#define POWER_DOMAIN_FEED_TAG_MAX_LENGTH 15

class PowerDomain : public DataCollectionContainer
{
 public:
   // For the tree load: OTHER, no feed tag, power 0.
   PowerDomain();
   // A client's creation: the type clamped, the feed tag cut.
   PowerDomain(const wchar_t *name, const OVCPMessage &request);
   // Reads "domainType" (a code or a name; anything else is OTHER),
   // "feedTag" (a string, cut) and "ratedPower" (a number as requests give
   // it, default 0) of a creation request.
   PowerDomain(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_POWERDOMAIN; }
   bool passesPortStopListDown() const override { return true; }
   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   // The sub-object "powerDomain": "domainType" a code 0 to 5 or a name,
   // "feedTag" a string or null, "ratedPower" a non-negative integer; the
   // first key of a wrong form gives RCC_INVALID_ARGUMENT, the keys before
   // it staying applied.
   uint32_t modifyFromJSONInternal(json_t *data, GenericClientSession *session) override;
   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   // Adds "powerDomain": powerDomainConfigToJson().
   json_t *toJson(uint32_t flags) override;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // RCC_HIERARCHY_VIOLATION when, with the new parent, this domain or one
   // below it would lie below a domain of a facility it is not in.
   uint32_t validateParent(const NetObj &parent) const override;

   // {"domainType": its name, "feedTag", "ratedPower"}; the caller's.
   json_t *powerDomainConfigToJson() const;
   PowerDomainType getDomainType() const;
   String getFeedTag() const;
   int32_t getRatedPower() const;

 private:
   PowerDomainType m_domainType = POWER_DOMAIN_OTHER;
   String m_feedTag;
   int32_t m_ratedPower = 0;
};
