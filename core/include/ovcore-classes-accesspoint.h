// A wireless access point, known by its hardware address.
//
// So far only what the global indexes, lookups and the MAC address
// database use; the hardware address is stored ("access_points").
//
// Thread-safety: fields are read under the object's mutex.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovmacaddr.h>

struct PollerInfo;

class AccessPoint : public DataCollectionTarget
{
 public:
   AccessPoint();
   AccessPoint(const wchar_t *name, const MacAddress &macAddress);

   int getObjectClass() const override { return OBJECT_ACCESSPOINT; }
   // The configuration poll; so far only its closing part runs: the
   // templates' and containers' automatic rules, whose progress goes to
   // the session that asked for the poll (none: the poll manager's).
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   uint32_t getDeleteEventCode() const override;

   MacAddress getMacAddress() const;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

 private:
   MacAddress m_macAddress;
};
