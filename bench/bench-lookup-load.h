// What the lookup benchmarks run their readers against: a cheap random
// sequence of keys per reader, so that key choice costs next to nothing, and
// a writer that changes the indexes all the time on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// Positions below size.
class KeySequence
{
 public:
   KeySequence(uint64_t seed, uint32_t size) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1), m_size(size) {}
   uint32_t next()
   {
      m_state ^= m_state << 13;
      m_state ^= m_state >> 7;
      m_state ^= m_state << 17;
      return static_cast<uint32_t>(m_state % m_size);
   }

 private:
   uint64_t m_state;
   uint32_t m_size;
};

// Runs change(round) for round 0, 1, 2, ... until destroyed.
class BackgroundWriter
{
 public:
   explicit BackgroundWriter(std::function<void(uint64_t)> change)
   {
      m_thread = std::thread(
          [this, change]
          {
             for (uint64_t round = 0; !m_stop.load(); round++)
             {
                change(round);
                m_cycles++;
             }
          });
   }
   ~BackgroundWriter()
   {
      m_stop = true;
      m_thread.join();
   }
   BackgroundWriter(const BackgroundWriter &) = delete;
   BackgroundWriter &operator=(const BackgroundWriter &) = delete;
   uint64_t cycles() const { return m_cycles.load(); }

 private:
   std::atomic<bool> m_stop{false};
   std::atomic<uint64_t> m_cycles{0};
   std::thread m_thread;
};
