// No trusted device tokens are issued yet, so none is valid.
#include "ovcore-security-trusted-devices.h"

bool Validate2FATrustedDeviceToken(const uint8_t *, size_t, uint32_t)
{
   return false;
}
