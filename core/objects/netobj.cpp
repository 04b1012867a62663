#include "ovcore-netobj.h"

bool NetObj::saveRuntimeData(db_handle_t *)
{
   return true;
}

void NetObj::cleanGeoLocationHistoryTable(db_handle_t *, int64_t) {}
