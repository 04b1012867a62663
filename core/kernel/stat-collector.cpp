/*
 * Starts no thread; the caller gets the invalid handle value.
 */
#include "ovcore-statcoll.h"

THREAD StartStatCollector()
{
   return INVALID_THREAD_HANDLE;
}
