#include "ovcore-classes-vpnconnector.h"

VPNConnector::VPNConnector(bool hidden)
{
   m_isHidden = hidden;
}
