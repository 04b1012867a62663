#include "ovcore-netobj.h"

#include <ovrcc.h>

void NetObj::fillMessageLockedEssential(OVCPMessage *, uint32_t) {}

void NetObj::fillMessageLocked(OVCPMessage *, uint32_t) {}

void NetObj::fillMessageUnlockedEssential(OVCPMessage *, uint32_t) {}

void NetObj::fillMessageUnlocked(OVCPMessage *, uint32_t) {}

uint32_t NetObj::modifyFromMessageInternal(const OVCPMessage &, ClientSession *)
{
   return RCC_NOT_IMPLEMENTED;
}

uint32_t NetObj::modifyFromMessageInternalStage2(const OVCPMessage &, ClientSession *)
{
   return RCC_NOT_IMPLEMENTED;
}

uint32_t NetObj::modifyFromJSONInternal(json_t *, GenericClientSession *)
{
   return RCC_NOT_IMPLEMENTED;
}

uint32_t NetObj::modifyFromJSONInternalStage2(json_t *, GenericClientSession *)
{
   return RCC_NOT_IMPLEMENTED;
}

uint32_t NetObj::updateFlags(uint32_t flags, uint32_t mask)
{
   uint32_t oldFlags = m_flags;
   m_flags = (m_flags & ~mask) | (flags & mask);
   return oldFlags;
}

void NetObj::postModify()
{
   calculateCompoundStatus(true);
}
