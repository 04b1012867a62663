// The object classes' own services used at start-up: cloud connectors
// offered by modules and the mobile device listener. Until the classes are
// built these calls register and start nothing.
//
// Thread-safety: called on the start-up thread.
#pragma once

#include <ovthread.h>

void InitCloudConnectors();
void InitMobileDeviceSessions();
// The mobile device listener ("MDevListener"); the handle is joined at shutdown.
THREAD StartMobileDeviceListener();
