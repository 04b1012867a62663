// A thread's own object on a hot path. A thread_local object with a
// constructor or a destructor is reached through its translation unit's
// initialisation guard, which a shared library reaches through a call to
// the dynamic linker for every use; a plain pointer with the initial-exec
// model (the library is loaded with the program) is one load. The first use
// on a thread makes the object, and the end of the thread deletes it, after
// setting the thread's pointer back to null (and its gone flag, when it has
// one) so that nothing reaches the deleted object.
#pragma once

#include <memory>

template <typename T> T *NewThreadObject(T **fast, bool *gone = nullptr)
{
   struct Owner
   {
      T **fast = nullptr;
      bool *gone = nullptr;
      std::unique_ptr<T> object;
      ~Owner()
      {
         if (fast != nullptr)
            *fast = nullptr;
         if (gone != nullptr)
            *gone = true;
      }
   };
   thread_local Owner owner;
   owner.object = std::make_unique<T>();
   owner.fast = fast;
   owner.gone = gone;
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

// The same for an object that other thread-local destructors may still
// reach at the thread's end: null once the object is gone. gone is declared
// like fast, with false.
template <typename T> T *ThreadObjectUnlessGone(T *&fast, bool &gone)
{
   if (fast != nullptr) [[likely]]
      return fast;
   if (gone)
      return nullptr;
   fast = NewThreadObject(&fast, &gone);
   return fast;
}
