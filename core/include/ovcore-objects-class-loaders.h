// Start-up load steps of object classes that live above the object model:
// the folder that owns such a class registers it before the tree load, so
// that the load needs none of its headers. Registered classes load after
// the built-in ones, in the order of registration, unless they name a
// built-in class they must load ahead of; registering a class of the same
// object list again replaces its step.
//
// Thread-safety: register on the start-up thread, before LoadObjects.
#pragma once

#include <memory>

class NetObj;

struct ObjectClassLoader
{
   // Singular, as in the log.
   const wchar_t *name;
   // What follows "SELECT id FROM": a table, with a condition when the
   // class shares it.
   const wchar_t *objectList;
   std::shared_ptr<NetObj> (*create)();
   // The object list of the built-in class this one loads just before, for
   // classes whose objects the other's load looks up; null: after them all.
   const wchar_t *before = nullptr;
};

void RegisterObjectClassLoader(const ObjectClassLoader &loader);
