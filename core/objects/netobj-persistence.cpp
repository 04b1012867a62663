// The base object's part of loading: nothing of its own to load, and no work after the load or
// at cleanup.
#include "ovcore-objects-netobj.h"

bool NetObj::loadFromDatabase(db_handle_t *, uint32_t, db_statement_t **)
{
   return false;
}

void NetObj::postLoad() {}

void NetObj::cleanup() {}
