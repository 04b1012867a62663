#include "ovcore-events.h"

void LoadNotificationChannelDrivers() {}

void LoadNotificationChannels() {}

void ShutdownNotificationChannels() {}

void InitEventForwarders() {}

void ShutdownEventForwarders() {}
