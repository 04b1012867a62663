#include "ovcore-events.h"

bool InitActions()
{
   return true;
}

void ShutdownActions() {}

void LoadNotificationChannelDrivers() {}

void LoadNotificationChannels() {}

void ShutdownNotificationChannels() {}

void InitEventForwarders() {}

void ShutdownEventForwarders() {}
