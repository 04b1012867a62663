// A thread's own object on the path of every value queued. A thread_local
// object with a constructor or a destructor is reached through its
// translation unit's initialisation guard, which a shared library reaches
// through a call to the dynamic linker for every use; a plain pointer with
// the initial-exec model (the library is loaded with the program) is one
// load. The first use on a thread makes the object, and the end of the
// thread deletes it.
#pragma once

#include <memory>

template <typename T> T *NewThreadObject(T **fast)
{
   struct Owner
   {
      T **fast = nullptr;
      std::unique_ptr<T> object;
      ~Owner()
      {
         if (fast != nullptr)
            *fast = nullptr;
      }
   };
   thread_local Owner owner;
   owner.object = std::make_unique<T>();
   owner.fast = fast;
   return owner.object.get();
}

// fast is the thread's pointer, declared
// [[gnu::tls_model("initial-exec")]] static thread_local T *name = nullptr.
template <typename T> T &ThreadObject(T *&fast)
{
   if (fast == nullptr) [[unlikely]]
      fast = NewThreadObject(&fast);
   return *fast;
}
