#include "ovcore-comm.h"

bool InitTunnelCertificates()
{
   return false;
}

THREAD StartTunnelListener()
{
   return INVALID_THREAD_HANDLE;
}

void CloseAgentTunnels() {}
