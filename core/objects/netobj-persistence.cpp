#include "ovcore-objects-netobj.h"

bool NetObj::loadFromDatabase(db_handle_t *, uint32_t, db_statement_t **)
{
   return false;
}

void NetObj::postLoad() {}

void NetObj::cleanup() {}
