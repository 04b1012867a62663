// Data a server module attaches to a server object, one record per module
// name. The object owns its records: it saves, deletes and serialises them
// with itself and destroys them when it goes. A module derives from
// ModuleData and overrides what it keeps; the base keeps nothing and every
// operation succeeds.
//
// Thread-safety: the owning object serialises calls under its own lock.
#pragma once

#include <cstdint>

class OVCPMessage;
struct db_handle_t;
struct json_t;

class ModuleData
{
 public:
   ModuleData() = default;
   virtual ~ModuleData();

   // Writes the record's fields into the message from baseId on.
   virtual void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // A new JSON value owned by the caller.
   virtual json_t *toJson() const;

   virtual bool saveToDatabase(db_handle_t *hdb, uint32_t objectId);
   virtual bool saveRuntimeData(db_handle_t *hdb, uint32_t objectId);
   virtual bool deleteFromDatabase(db_handle_t *hdb, uint32_t objectId);
};
