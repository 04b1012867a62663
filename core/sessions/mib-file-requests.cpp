// The client's requests on the server's compiled MIB file: its build time and size, from which a
// client decides whether its own copy is current, and the file itself.
#include "mib-file-requests.h"

#include "ovcore-comm-snmp.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovfilesize.h>
#include <ovrcc.h>
#include <ovsnmp-mib.h>

namespace
{
uint32_t MIBErrorToRCC(uint32_t error)
{
   switch (error)
   {
      case SNMP_ERR_FILE_IO:
         return RCC_FILE_CREATE_FAILED;
      case SNMP_ERR_BAD_FILE:
         return RCC_BAD_MIB_FILE;
      default:
         return RCC_INTERNAL_ERROR;
   }
}
} // namespace

void HandleGetMIBTimestamp(ClientSession &session, const OVCPMessage &request)
{
   std::wstring path = GetCompiledMIBFilePath();
   uint32_t timestamp = 0;
   uint32_t error = SnmpGetMIBTreeTimestamp(path.c_str(), &timestamp);
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (error == SNMP_ERR_SUCCESS)
   {
      response.setField(VID_RCC, RCC_SUCCESS);
      response.setField(VID_TIMESTAMP, timestamp);
      response.setField(VID_FILE_SIZE, static_cast<uint64_t>(FileSizeW(path.c_str())));
   }
   else
   {
      response.setField(VID_RCC, MIBErrorToRCC(error));
   }
   session.sendMessage(response);
}

// What the client receives for a file that cannot be read is the file
// transfer's own answer; this request adds no reply of its own.
void HandleGetMIBFile(ClientSession &session, const OVCPMessage &request)
{
   session.sendFile(GetCompiledMIBFilePath().c_str(), request.getId(), 0, true);
}
