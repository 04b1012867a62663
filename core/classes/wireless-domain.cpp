#include "ovcore-classes-wirelessdomain.h"

#include <ovtext.h>

WirelessDomain::WirelessDomain(const wchar_t *domainName)
{
   wcslcpy(name, domainName, NAME_SIZE);
}
