// The writes of objects in transactions: a deleted object's rows removed,
// another's rows saved, with a journal record each; the steps the syncer's
// pass runs one object a transaction, and a client's change runs at once
// for all the objects it touched in one transaction before its answer.
//
// Thread-safety: any thread. The transactions that write one object run one
// at a time (its save may not overlap another save of it, see
// NetObj::beginSave), whoever starts them; those of different objects
// overlap.
#pragma once

#include <vector>

struct db_handle_t;
class NetObj;

// True when the writes of all the objects are committed in one transaction,
// in their order: a deleted object's rows removed (unless an earlier
// deletion took it out of the ID index already), another's change bits
// saved (unless none is left). Only after the commit are the change bits
// the saves wrote cleared and the deleted objects taken out of the ID
// index; on failure nothing is, so the next pass tries again. An object
// listed twice is written once.
bool WriteObjectsInTransaction(db_handle_t *hdb, const std::vector<NetObj *> &objects);
