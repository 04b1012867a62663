#include "ovcore-comm.h"

void InitDeviceBackupInterface() {}

void LoadSshKeys() {}
