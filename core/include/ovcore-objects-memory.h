// Server objects made in the objects' own memory (ovobject-memory.h), so
// that walks over many of them read few pages.
#pragma once

#include <ovobject-memory.h>

#include <memory>
#include <utility>

// A new server object in that memory, its reference counts beside it.
template <typename T, typename... Args> std::shared_ptr<T> MakeObject(Args &&...args)
{
   return std::allocate_shared<T>(ObjectMemoryAllocator<T>(), std::forward<Args>(args)...);
}
