// Writing a client's change of objects before the client is answered: the
// saves of the objects it touched, and the row deletions of those it
// deleted, run at once on a pooled connection in one transaction
// (object-transactions.h), so that what a client was told is done survives a
// crash, and a change is stored whole or not at all. A write that fails
// leaves the objects to the syncer's next pass as before: a saved object
// keeps its change bits, a deleted one its place in the ID index.
//
// Thread-safety: any thread that holds no object lock; blocks on the
// database.
#pragma once

#include <initializer_list>
#include <memory>

class NetObj;

// The object first, then its direct parents and children that carry change
// bits (linking and unlinking mark the relatives' relations changed), then
// the others named (null ones skipped). False when no connection was free
// in time or the database refused a write; then none of them is stored.
bool SaveObjectWithRelativesNow(const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> others = {});

// The object, its direct parents and every object below it that carries
// change bits: for the changes that pass down the whole tree (maintenance,
// the management state). False as above.
bool SaveObjectTreeNow(const std::shared_ptr<NetObj> &object);

struct ImmediateDeletion
{
   // False when another deletion of the object had begun before.
   bool deleted;
   // True when the rows of every object the deletion removed are gone and
   // the objects it unlinked are saved.
   bool stored;
};

// NetObj::deleteObject at the top level, then the rows of the object and of
// those deleted with it (its children without another parent, subnets left
// empty) and the saves of the relatives it unlinked.
ImmediateDeletion DeleteObjectNow(const std::shared_ptr<NetObj> &object);
