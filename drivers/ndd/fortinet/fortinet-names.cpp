// What both Fortinet drivers share: model names as product names, and the
// node's name and id for log lines.
#include "fortinet.h"

#include <ovsrv-nobject.h>

void HyphenateModelName(wchar_t *name)
{
   for (wchar_t *p = name; *p != 0; p++)
   {
      if (*p == L'_')
         *p = L'-';
   }
}

const wchar_t *NodeName(const NObject *node)
{
   return (node != nullptr) ? node->getName() : L"";
}

uint32_t NodeId(const NObject *node)
{
   return (node != nullptr) ? node->getId() : 0;
}
