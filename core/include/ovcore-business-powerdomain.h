// A power domain: one power source or distribution stage (grid entry,
// generator, UPS, PDU, busway), holding the nodes, racks and sensors it
// feeds.
//
// So far only what creation gives it: the kind of domain, the feed label
// and the rated power, which the server keeps and shows but does not act
// on; nothing of its own is stored and the tree load does not bring it back
// yet.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction, so they are read without a lock.
#pragma once

class OVCPMessage;

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"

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

// Longest feed label kept.
#define POWER_DOMAIN_FEED_TAG_MAX_LENGTH 15

class PowerDomain : public DataCollectionTarget, public AutoBindTarget
{
 public:
   // Reads "domainType" (a code or its name; anything else is OTHER),
   // "feedTag" and "ratedPower" of a creation request.
   PowerDomain(const wchar_t *name, json_t *request);
   // A client's message: its fields are not read yet, so the new domain
   // starts from the defaults.
   PowerDomain(const wchar_t *name, const OVCPMessage &request) : PowerDomain(name, static_cast<json_t *>(nullptr)) {}

   int getObjectClass() const override { return OBJECT_POWERDOMAIN; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }
   bool isContainerObject() const override { return true; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   PowerDomainType getDomainType() const { return m_domainType; }
   const String &getFeedTag() const { return m_feedTag; }
   int32_t getRatedPower() const { return m_ratedPower; }

 private:
   const PowerDomainType m_domainType;
   const String m_feedTag;
   const int32_t m_ratedPower;
};
