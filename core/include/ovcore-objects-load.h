// Making one stored object as the tree load makes it, from the object class
// registry.
//
// Thread-safety: any thread once the classes are registered.
#pragma once

#include <memory>

class NetObj;

// An empty object of a stored class, made as the tree load makes it, for a
// reload of one object; null for a class no folder registered a load for.
std::shared_ptr<NetObj> CreateStoredObject(int objectClass);
