// The console listing of an address index: one line per address with the
// object it points to.
#include "ovcore-objects-inetaddr-index.h"

#include <ovsrvconsole.h>

void DumpIndex(ServerConsole *console, InetAddressIndex *index)
{
   index->forEach(
       [](const InetAddress &address, NetObj *object, void *context)
       {
          static_cast<ServerConsole *>(context)->printf(L"%-40ls [%7u] %ls [%d]\n", address.toString().cstr(), object->getId(),
                                                        object->getName(), static_cast<int>(object->getId()));
       },
       console);
}
