// An object's save and the deletion of a deleted object's rows, each one
// transaction of its own: the steps the syncer's pass runs and a client's
// change runs at once before its answer.
//
// Thread-safety: any thread. The transactions of one object run one at a
// time (its save may not overlap another save of it, see
// NetObj::beginSave), whoever starts them; those of different objects
// overlap.
#pragma once

struct db_handle_t;
class NetObj;

// True when the object's rows and their journal record are committed, or
// when no change bit was left to save. The change bits the save wrote are
// cleared only after the commit; on failure all stay set.
bool SaveObjectInTransaction(db_handle_t *hdb, NetObj *object);

// True when the rows of the deleted object are gone from the database and
// the object from the ID index (at once when an earlier deletion took it
// out already). On failure the object keeps its place in the index, so the
// next pass tries again.
bool DeleteObjectRowsInTransaction(db_handle_t *hdb, NetObj *object);
