// A field its writers change under their owner's lock and readers on hot
// paths read without it. Every access is a relaxed atomic one: a reader
// gets a whole value, one the writers stored, and never waits for a writer
// that holds the lock across slow work; the writers keep the order their
// lock gives them. It orders nothing else: a reader that needs a field to
// agree with another takes the lock.
#pragma once

#include <atomic>

template <typename T> class Relaxed
{
 public:
   Relaxed(T value = T()) : m_value(value) {}
   Relaxed(const Relaxed &other) : m_value(other.load()) {}
   Relaxed &operator=(const Relaxed &other)
   {
      store(other.load());
      return *this;
   }
   Relaxed &operator=(T value)
   {
      store(value);
      return *this;
   }
   Relaxed &operator|=(T bits)
   {
      m_value.fetch_or(bits, std::memory_order_relaxed);
      return *this;
   }
   Relaxed &operator&=(T bits)
   {
      m_value.fetch_and(bits, std::memory_order_relaxed);
      return *this;
   }

   operator T() const { return load(); }
   T load() const { return m_value.load(std::memory_order_relaxed); }
   void store(T value) { m_value.store(value, std::memory_order_relaxed); }

 private:
   std::atomic<T> m_value;
};
