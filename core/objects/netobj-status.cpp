#include "ovcore-netobj.h"

int NetObj::getAdditionalMostCriticalStatus(StringBuffer *)
{
   return STATUS_UNKNOWN;
}

void NetObj::calculateCompoundStatus(bool) {}

bool NetObj::setMgmtStatus(bool)
{
   return false;
}

void NetObj::onMgmtStatusChange(bool, int) {}

bool NetObj::isManagementStatusChangeAllowed(bool)
{
   return true;
}

void NetObj::enterMaintenanceMode(uint32_t, const wchar_t *) {}

void NetObj::leaveMaintenanceMode(uint32_t) {}

bool NetObj::isMaintenanceApplicable() const
{
   return false;
}
