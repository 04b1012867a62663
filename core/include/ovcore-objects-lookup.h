// Lookups of server objects in the global indexes by identifier, GUID,
// name and predicate, and of the server's own node. An object class argument of -1 accepts every class;
// any other code searches the index of that class (ovcore-objects-class-index.h)
// and accepts only objects of that class.
//
// Every lookup returns a strong reference (or a new array owned by the
// caller), valid after the object is deleted meanwhile; none of them logs.
// Lookups by name skip deleted objects; lookups by identifier and GUID find
// a deleted object until the syncer has removed it.
//
// Thread-safety: any thread; the indexes are read without blocking their
// writers. Predicates run inside the index's reader count and must not
// insert into or delete from that index.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovarray.h>
#include <ovuuid.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

std::shared_ptr<NetObj> FindObjectById(uint32_t id, int objectClass = -1);
// Of any of the classes given.
std::shared_ptr<NetObj> FindObjectById(uint32_t id, std::initializer_list<int> classes);
// Calls reader with the object of that ID (any class) inside the index's
// reader count, taking no reference: for hot paths that only read a few of
// the object's fields, where the reference's count is a line that every
// thread using the object changes. The object is valid only during the
// call. False, without a call, when there is no such object.
bool ReadObjectById(uint32_t id, void (*reader)(const NetObj &object, void *context), void *context);
std::shared_ptr<NetObj> FindObjectByGUID(const uuid &guid, int objectClass = -1);
// The object's name, or defaultName when there is no such object. The text
// lives in the object: use it only while the object exists.
const wchar_t *GetObjectName(uint32_t id, const wchar_t *defaultName);

// The first object of the class, in identifier order, that the predicate
// accepts.
std::shared_ptr<NetObj> FindObject(bool (*comparator)(NetObj *, void *), void *context, int objectClass = -1);
std::shared_ptr<NetObj> FindObject(std::function<bool(NetObj *)> filter, int objectClass = -1);

// The first whose name equals name without regard to case.
std::shared_ptr<NetObj> FindObjectByName(const wchar_t *name, int objectClass = -1);
// The object whose name is most similar to name (case ignored), when the
// similarity exceeds 0.8; the first exact match wins.
std::shared_ptr<NetObj> FindObjectByFuzzyName(const wchar_t *name, int objectClass = -1);
// Every object whose name matches the regular expression anywhere (case
// ignored); null when the expression does not compile.
std::unique_ptr<SharedObjectArray<NetObj>> FindObjectsByRegex(const wchar_t *regex, int objectClass = -1);
std::shared_ptr<NetObj> FindTemplateByName(const wchar_t *name);
std::shared_ptr<NetObj> FindDataCollectionTargetByName(const wchar_t *name);

// Identifier of the server's own node, deleted or not; 0 when there is none.
uint32_t FindLocalMgmtNode();
