// Pool of shared-pointer slots for the shared-pointer indexes, so that an
// insert costs no heap call: slots come in regions of 256, returned slots go
// to a free list and are reused, regions are freed with the pool.
//
// Thread-safety: acquire and release may be called from any thread; a spin
// lock guards the pool's lists (held for a few instructions only).
// Ownership: a slot holds one reference to its object from acquire until
// release; the pool must outlive every slot handed out.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <thread>

template <typename T> class SharedPointerSlotPool
{
 public:
   SharedPointerSlotPool() = default;
   ~SharedPointerSlotPool()
   {
      while (m_newest != nullptr)
      {
         Region *previous = m_newest->previous;
         delete m_newest;
         m_newest = previous;
      }
   }
   SharedPointerSlotPool(const SharedPointerSlotPool &) = delete;
   SharedPointerSlotPool &operator=(const SharedPointerSlotPool &) = delete;

   // A slot holding a copy of object.
   std::shared_ptr<T> *acquire(const std::shared_ptr<T> &object)
   {
      lock();
      Slot *slot = takeSlot();
      unlock();
      return new (slot->storage) std::shared_ptr<T>(object);
   }

   // Drops the slot's reference and returns the slot to the pool.
   void release(std::shared_ptr<T> *pointer)
   {
      pointer->~shared_ptr<T>();
      Slot *slot = reinterpret_cast<Slot *>(pointer);
      lock();
      slot->next = m_freeList;
      m_freeList = slot;
      unlock();
   }

 private:
   static constexpr int REGION_SIZE = 256;

   union Slot
   {
      Slot *next;
      alignas(std::shared_ptr<T>) unsigned char storage[sizeof(std::shared_ptr<T>)];
   };

   struct Region
   {
      Region *previous;
      Slot slots[REGION_SIZE];
   };

   Region *m_newest = nullptr;
   Slot *m_freeList = nullptr;
   int m_bumpPosition = REGION_SIZE;
   std::atomic<int32_t> m_lock{0};

   void lock()
   {
      int32_t expected = 0;
      while (!m_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
      {
         expected = 0;
         std::this_thread::yield();
      }
   }
   void unlock() { m_lock.fetch_sub(1, std::memory_order_release); }

   Slot *takeSlot()
   {
      if (m_freeList != nullptr)
      {
         Slot *slot = m_freeList;
         m_freeList = slot->next;
         return slot;
      }
      if (m_bumpPosition == REGION_SIZE)
      {
         Region *region = new Region;
         region->previous = m_newest;
         m_newest = region;
         m_bumpPosition = 0;
      }
      return &m_newest->slots[m_bumpPosition++];
   }
};
