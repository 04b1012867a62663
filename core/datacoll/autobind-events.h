// What the automatic rules of templates and containers share: their log
// tag and their events, posted with the server's own event source and the
// target and the rule's owner as parameters, each as "<kind>Id"
// (hexadecimal) and "<kind>Name".
#pragma once

#include "ovcore-events-builder.h"
#include "ovcore-objects-netobj.h"

#include <ovrcc.h>
#include <ovstring.h>

inline constexpr wchar_t DEBUG_TAG_BIND[] = L"obj.bind";

inline void PostAutoBindEvent(uint32_t code, const NetObj &target, const wchar_t *ownerKind, const NetObj &owner)
{
   String ownerId = String(ownerKind) + L"Id";
   String ownerName = String(ownerKind) + L"Name";
   EventBuilder(code, GetSystemEventSourceId())
       .param(L"nodeId", target.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"nodeName", target.getName())
       .param(ownerId, owner.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(ownerName, owner.getName())
       .post();
}

// Why a binding that the filter asked for is refused, by the code of the
// binding check.
inline const wchar_t *BindingRefusal(uint32_t rcc)
{
   if (rcc == RCC_OBJECT_LOOP)
      return L"object loop";
   if (rcc == RCC_HIERARCHY_VIOLATION)
      return L"object hierarchy violation";
   return L"incompatible object class";
}
