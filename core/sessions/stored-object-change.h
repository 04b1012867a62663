// The result a client is told of a change it made to objects: success only
// once the change is in the database, so that what a client was told is
// done survives a crash. A change the database did not take waits in
// memory, marked, for the syncer's next pass.
//
// Thread-safety: any request thread that holds no object lock; blocks on
// the database.
#pragma once

#include "ovcore-objects-netobj.h"

#include <initializer_list>
#include <memory>

// RCC_SUCCESS once the object, its parents and children that the change
// touched and the others named are stored; RCC_DB_FAILURE otherwise.
uint32_t StoredChangeResult(const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> others = {});
// As above for a change that passed down to every object below it.
uint32_t StoredTreeChangeResult(const std::shared_ptr<NetObj> &object);
