// What the object model needs of each object class that lives above it,
// registered by the folder that owns the class, so that the model needs none
// of the classes' headers. A class without an entry has only what every
// object has. Registering a class again replaces its entry.
//
// Thread-safety: register on the start-up thread (or a test's set-up) before
// any object is dumped; lookups afterwards may run on any thread.
#pragma once

class NetObj;
class ServerConsole;

struct ObjectClassEntry
{
   // The code getObjectClass answers (ovcore-objects-classes.h).
   int objectClass;
   // The console dump's lines of what the class adds after the common part;
   // null: none.
   void (*dumpProperties)(ServerConsole *console, const NetObj &object) = nullptr;
};

void RegisterObjectClass(const ObjectClassEntry &entry);
// Null when no folder registered the class.
const ObjectClassEntry *FindObjectClassEntry(int objectClass);
