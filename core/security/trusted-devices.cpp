// The clean-up of devices trusted for two-factor logins; until they are built there are none.
#include "ovcore-security-trusted-devices.h"

void CleanupTrustedDevices(db_handle_t *) {}
