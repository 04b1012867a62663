// A client's change of objects answered from what the database took.
#include "stored-object-change.h"

#include "ovcore-objects-immediate-save.h"

#include <ovrcc.h>

static uint32_t ResultOf(bool stored)
{
   return stored ? RCC_SUCCESS : RCC_DB_FAILURE;
}

uint32_t StoredChangeResult(const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> others)
{
   return ResultOf(SaveObjectWithRelativesNow(object, others));
}

uint32_t StoredTreeChangeResult(const std::shared_ptr<NetObj> &object)
{
   return ResultOf(SaveObjectTreeNow(object));
}
