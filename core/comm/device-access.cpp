#include "ovcore-comm.h"

void InitDeviceBackupInterface() {}

void LoadMIBTree() {}

void LoadSshKeys() {}

void StartPackageDeploymentManager() {}

void StopPackageDeploymentManager() {}
