// The object classes' own services used at start-up: cloud connectors
// offered by modules and the mobile device listener. Until mobile devices
// are built their two calls start nothing.
//
// Thread-safety: called on the start-up thread.
#pragma once

#include <ovthread.h>

// Initialises the cloud connector of every loaded module that offers one
// and registers those that succeed under their module's name
// (ovcore-classes-cloud-connector.h); sets AF_CLOUD_CONNECTORS_PRESENT when
// any did.
void InitCloudConnectors();
void InitMobileDeviceSessions();
// The mobile device listener ("MDevListener"); the handle is joined at shutdown.
THREAD StartMobileDeviceListener();
// The port the mobile device listener holds; 0 while it holds none.
uint16_t MobileDeviceListeningPort();
// The entries of this folder's classes in the object class registry
// (ovcore-objects-class-registry.h).
void RegisterClassesObjectClasses();
