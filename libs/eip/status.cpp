// The texts of call statuses and CIP general statuses, each table in code
// order so it reads against the protocol's list line by line.
#include "eipclient.h"

// Turns the outcome of a request into readable text. The two factories each fill one side of an
// EIP_Status, callFailure the transport side and cipError the device's CIP answer, and
// failureReason later picks the side to report. It looks at the call status first, so a CIP
// general status shows only when the call itself succeeded. Both tables are indexed directly by
// the code, which makes the position of an entry its meaning.
static const wchar_t *const s_callStatusTexts[] = {
    L"Success",                    // EIP_CALL_SUCCESS
    L"Cannot connect to device",   // EIP_CALL_CONNECT_FAILED
    L"Communication failure",      // EIP_CALL_COMM_ERROR
    L"Request timed out",          // EIP_CALL_TIMEOUT
    L"Malformed response",         // EIP_CALL_BAD_RESPONSE
    L"Request rejected by device", // EIP_CALL_ENCAPSULATION_ERROR
};
// Adding a call status after the last one without its text stops the build here. Only the count is
// checked, so the order of the entries must be kept by hand.
static_assert(sizeof(s_callStatusTexts) / sizeof(s_callStatusTexts[0]) == EIP_CALL_ENCAPSULATION_ERROR + 1,
              "one text for every call status");

// Codes without a meaning of their own still need an entry here, since a gap would shift the text
// of every later code.
static const wchar_t *const s_generalStatusTexts[] = {
    L"Success",                                        // 0x00
    L"Connection failure",                             // 0x01
    L"Resource unavailable",                           // 0x02
    L"Invalid parameter value",                        // 0x03
    L"Path segment error",                             // 0x04
    L"Path destination unknown",                       // 0x05
    L"Partial transfer",                               // 0x06
    L"Connection lost",                                // 0x07
    L"Service not supported",                          // 0x08
    L"Invalid attribute value",                        // 0x09
    L"Attribute list error",                           // 0x0A
    L"Already in requested mode/state",                // 0x0B
    L"Object state conflict",                          // 0x0C
    L"Object already exists",                          // 0x0D
    L"Attribute not settable",                         // 0x0E
    L"Privilege violation",                            // 0x0F
    L"Device state conflict",                          // 0x10
    L"Reply data too large",                           // 0x11
    L"Fragmentation of a primitive value",             // 0x12
    L"Not enough data",                                // 0x13
    L"Attribute not supported",                        // 0x14
    L"Too much data",                                  // 0x15
    L"Object does not exist",                          // 0x16
    L"Service fragmentation sequence not in progress", // 0x17
    L"No stored attribute data",                       // 0x18
    L"Store operation failure",                        // 0x19
    L"Routing failure, request packet too large",      // 0x1A
    L"Routing failure, response packet too large",     // 0x1B
    L"Missing attribute list entry data",              // 0x1C
    L"Invalid attribute value list",                   // 0x1D
    L"Embedded service error",                         // 0x1E
    L"Vendor specific error",                          // 0x1F
    L"Invalid parameter",                              // 0x20
    L"Write-once value or medium already written",     // 0x21
    L"Invalid reply received",                         // 0x22
    L"Buffer overflow",                                // 0x23
    L"Message format error",                           // 0x24
    L"Key failure in path",                            // 0x25
    L"Path size invalid",                              // 0x26
    L"Unexpected attribute in list",                   // 0x27
    L"Invalid member ID",                              // 0x28
    L"Member not settable",                            // 0x29
    L"Group 2 only server general failure",            // 0x2A
    L"Unknown Modbus error",                           // 0x2B
    L"Attribute not gettable",                         // 0x2C
};
// 0x2D is 45 entries, the last at index 0x2C. A new text at the end needs this number raised with
// it.
static_assert(sizeof(s_generalStatusTexts) / sizeof(s_generalStatusTexts[0]) == 0x2D, "texts for general statuses 0x00 to 0x2C");

const wchar_t *EIP_CallStatusText(EIP_CallStatus status)
{
   // The cast to an unsigned type lets one comparison catch both ends: a negative value becomes a
   // huge index and gets the fallback text.
   size_t index = static_cast<size_t>(status);
   return (index < sizeof(s_callStatusTexts) / sizeof(s_callStatusTexts[0])) ? s_callStatusTexts[index] : L"Unknown error";
}

const wchar_t *CIP_GeneralStatusTextFromCode(uint8_t status)
{
   // Codes from 0x2D to 0xFF fall past the table and give "Unknown".
   return (status < sizeof(s_generalStatusTexts) / sizeof(s_generalStatusTexts[0])) ? s_generalStatusTexts[status] : L"Unknown";
}

// Sets only the call side; the CIP fields keep what the default construction gave them.
EIP_Status EIP_Status::callFailure(EIP_CallStatus callStatus, uint32_t encapsulationStatus)
{
   EIP_Status status;
   status.callStatus = callStatus;
   status.encapsulationStatus = encapsulationStatus;
   return status;
}

// Leaves callStatus as constructed, and failureReason reaches the general status only if that is
// EIP_CALL_SUCCESS.
EIP_Status EIP_Status::cipError(uint8_t generalStatus, uint16_t extendedStatus)
{
   EIP_Status status;
   status.generalStatus = generalStatus;
   status.extendedStatus = extendedStatus;
   return status;
}

String EIP_Status::failureReason() const
{
   // The one call status whose text carries a number, so it is tested before the general failure
   // case. A device status of 0x64 gives "Request rejected by device (encapsulation status
   // 0x0064)".
   if (callStatus == EIP_CALL_ENCAPSULATION_ERROR)
      return String::format(L"%ls (encapsulation status 0x%04X)", EIP_CallStatusText(callStatus), encapsulationStatus);
   if (callStatus != EIP_CALL_SUCCESS)
      return String(EIP_CallStatusText(callStatus));
   // General status 0x05 gives "CIP error 0x05 (Path destination unknown)". The extended status is
   // not part of the text.
   if (generalStatus != 0)
      return String::format(L"CIP error 0x%02X (%ls)", generalStatus, CIP_GeneralStatusTextFromCode(generalStatus));
   // Reached only with both statuses zero, so the text is "Success".
   return String(EIP_CallStatusText(callStatus));
}
