#include "ovcore-comm.h"

void InitDeviceBackupInterface() {}

void LoadSshKeys() {}

void StartPackageDeploymentManager() {}

void StopPackageDeploymentManager() {}
