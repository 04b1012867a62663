#include "ovcore-netobj.h"

bool NetObj::saveToDatabase(db_handle_t *)
{
   return false;
}

bool NetObj::saveRuntimeData(db_handle_t *)
{
   return true;
}

bool NetObj::deleteFromDatabase(db_handle_t *)
{
   return false;
}

bool NetObj::loadFromDatabase(db_handle_t *, uint32_t, db_statement_t **)
{
   return false;
}

void NetObj::postLoad() {}

void NetObj::cleanup() {}

void NetObj::cleanGeoLocationHistoryTable(db_handle_t *, int64_t) {}
