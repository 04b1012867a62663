// The parsers of reply data (what follows the encapsulation header), apart
// from the sockets so that any bytes can be fed to them.
#pragma once

#include "eipclient.h"

#include <cstdint>
#include <vector>

// The first identity item of a List Identity reply; null when there is
// none or it does not fit.
CIP_Identity *EIP_ParseListIdentityReply(const std::vector<uint8_t> &data);

// The value of a Get_Attribute_Single carried by a SendRRData reply, as
// EIP_Session::getAttribute gives it.
EIP_Status EIP_ParseAttributeReply(const std::vector<uint8_t> &data, void *buffer, size_t *size);
