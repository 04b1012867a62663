// Threads of the process. Every thread is created with the process-wide
// default stack size unless told otherwise, so one setting from the
// configuration file governs the whole server. A thread body is any callable
// with its arguments; arguments are copied (or moved) into the new thread.
//
// ThreadCreate starts a detached thread; ThreadCreateEx returns a handle that
// must be passed exactly once to ThreadJoin or ThreadDetach.
// All functions are thread-safe.
#pragma once

#include "ovtypes.h"
#include <functional>
#include <pthread.h>
#include <utility>

typedef pthread_t THREAD;
#define INVALID_THREAD_HANDLE (static_cast<THREAD>(0))

// Stack size in bytes for threads created without an explicit size; 0 keeps
// the system's own default.
void ThreadSetDefaultStackSize(size_t size);
size_t ThreadGetDefaultStackSize();

// Starts body on a new thread with the given stack size (0 = default size).
// Returns INVALID_THREAD_HANDLE when the system refuses the thread.
THREAD ThreadCreateTask(std::function<void()> body, size_t stackSize, bool joinable);

template <typename F, typename... Args> std::function<void()> BindThreadBody(F &&f, Args &&...args)
{
   return [f = std::forward<F>(f), ... args = std::forward<Args>(args)]() mutable { std::invoke(f, args...); };
}

// Detached thread; true when it was started.
template <typename F, typename... Args> bool ThreadCreate(F &&f, Args &&...args)
{
   return ThreadCreateTask(BindThreadBody(std::forward<F>(f), std::forward<Args>(args)...), 0, false) != INVALID_THREAD_HANDLE;
}

// Joinable thread; the handle goes to ThreadJoin or ThreadDetach.
template <typename F, typename... Args> THREAD ThreadCreateEx(F &&f, Args &&...args)
{
   return ThreadCreateTask(BindThreadBody(std::forward<F>(f), std::forward<Args>(args)...), 0, true);
}

// Waits for the thread to end; false for an invalid handle.
bool ThreadJoin(THREAD thread);
void ThreadDetach(THREAD thread);

// Names the calling thread (or the given one) as the system shows it; the
// system keeps the first 15 bytes of the UTF-8 form.
void ThreadSetName(const char *name);
void ThreadSetName(const wchar_t *name);
void ThreadSetName(THREAD thread, const char *name);

void ThreadSleep(uint32_t seconds);
void ThreadSleepMs(uint32_t milliseconds);

// System-wide identifier of the calling thread, as tools such as top show it.
uint32_t GetCurrentThreadId();
