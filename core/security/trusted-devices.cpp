#include "ovcore-security-trusted-devices.h"

void CleanupTrustedDevices(db_handle_t *) {}
