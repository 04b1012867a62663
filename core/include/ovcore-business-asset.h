// An asset: a record of the physical inventory, linked to the monitored
// object (or one hardware component of it) that it describes.
//
// So far only the link that deletion removes; it is stored ("assets").
//
// Thread-safety: the link is read and written under the object's mutex.
#pragma once

#include "ovcore-netobj.h"

#include <ovstring.h>

// Longest component identifier kept.
class ServerConsole;

#define ASSET_COMPONENT_ID_MAX_LENGTH 63

class Asset : public NetObj
{
 public:
   Asset();
   explicit Asset(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_ASSET; }

   uint32_t getLinkedObjectId() const;
   // Empty when the whole object is linked.
   String getLinkedComponentId() const;
   // objectId 0 and a null component unlink; the change is marked for saving.
   void setLinkedObject(uint32_t objectId, const wchar_t *component);
   void dumpProperties(ServerConsole *console) const;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

 private:
   uint32_t m_linkedObjectId = 0;
   String m_linkedComponentId;
};
