// Runs a test body on a thread whose stack is far smaller than a recursive
// walk of deeply nested values or documents would need, so such a walk
// crashes the test instead of passing on a large main stack.
#pragma once

#include <gtest/gtest.h>
#include <ovthread.h>
#include <functional>

inline void RunOnSmallStack(std::function<void()> body)
{
   const size_t smallStack = 256 * 1024;
   THREAD thread = ThreadCreateTask(std::move(body), smallStack, true);
   ASSERT_NE(thread, INVALID_THREAD_HANDLE);
   ThreadJoin(thread);
}
