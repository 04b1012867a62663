// The loaded network device drivers, in load order. Filled by
// LoadNetworkDeviceDrivers before the pollers start and read without a lock
// afterwards; the table owns the drivers.
#pragma once

#include <ovsrvndd.h>

#define MAX_DEVICE_DRIVERS 1024

extern NetworkDeviceDriver *g_deviceDrivers[MAX_DEVICE_DRIVERS];
extern int g_deviceDriverCount;

// Never in the table: serves every device that no loaded driver claims.
extern NetworkDeviceDriver g_genericDriver;
