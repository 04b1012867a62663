// The base of the data a module attaches to a server object: it keeps nothing, and saving,
// deleting and serialising it succeed without doing anything.
#include "ovcore-objects-module-data.h"

#include <jansson.h>

ModuleData::~ModuleData() = default;

void ModuleData::fillMessage(OVCPMessage *msg, uint32_t baseId) const {}

json_t *ModuleData::toJson() const
{
   return json_object();
}

bool ModuleData::saveToDatabase(db_handle_t *hdb, uint32_t objectId)
{
   return true;
}

bool ModuleData::saveRuntimeData(db_handle_t *hdb, uint32_t objectId)
{
   return true;
}

bool ModuleData::deleteFromDatabase(db_handle_t *hdb, uint32_t objectId)
{
   return true;
}
