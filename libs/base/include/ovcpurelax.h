// What a thread does on each turn of a short busy wait: tells the
// processor it is spinning, so that it spends less power and lets the
// other thread of its core run, and leaves the loop sooner when the awaited
// line changes.
#pragma once

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
   __builtin_ia32_pause();
#elif defined(__aarch64__)
   asm volatile("yield");
#endif
}
