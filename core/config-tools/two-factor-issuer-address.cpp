// The TOTP issuer label names the server by its address when "Server.Name"
// is empty; security sits below config-tools, so it reaches the address
// through the hook set here when the library loads.
#include "ovcore-kernel-localhost.h"
#include "ovcore-security-2fa.h"

static const bool s_issuerAddressRegistered = (Set2FALocalAddressProvider(GetLocalIpAddress), true);
