// Names of the CIP vendor and device profile codes that devices report;
// only the common ones are known.
#include "eipclient.h"

namespace
{
// One code with its text. The tables are searched from the top, so if a code were entered twice,
// the first text would win.
struct CodeName
{
   uint16_t code;
   const wchar_t *name;
};

const CodeName s_vendors[] = {
    {1, L"Rockwell Automation/Allen-Bradley"},
};

// The codes have gaps, such as 0x08 and 0x11, so each entry stores its code and the position in
// the table means nothing.
const CodeName s_deviceTypes[] = {
    {0x00, L"Generic Device (deprecated)"},
    {0x02, L"AC Drive"},
    {0x03, L"Motor Overload"},
    {0x04, L"Limit Switch"},
    {0x05, L"Inductive Proximity Switch"},
    {0x06, L"Photoelectric Sensor"},
    {0x07, L"General Purpose Discrete I/O"},
    {0x09, L"Resolver"},
    {0x0C, L"Communications Adapter"},
    {0x0E, L"Programmable Logic Controller"},
    {0x10, L"Position Controller"},
    {0x13, L"DC Drive"},
    {0x15, L"Contactor"},
    {0x16, L"Motor Starter"},
    {0x17, L"Soft Start"},
    {0x18, L"Human-Machine Interface"},
    {0x1A, L"Mass Flow Controller"},
    {0x1B, L"Pneumatic Valve"},
    {0x1C, L"Vacuum Pressure Gauge"},
    {0x1D, L"Process Control Value"},
    {0x1E, L"Residual Gas Analyzer"},
    {0x1F, L"DC Power Generator"},
    {0x20, L"RF Power Generator"},
    {0x21, L"Turbomolecular Vacuum Pump"},
    {0x22, L"Encoder"},
    {0x23, L"Safety Discrete I/O Device"},
    {0x24, L"Fluid Flow Controller"},
    {0x25, L"CIP Motion Drive"},
    {0x26, L"CompoNet Repeater"},
    {0x2B, L"Generic Device (keyable)"},
    {0x2C, L"Managed Ethernet Switch"},
};

// Taking the array by reference lets the compiler deduce N, so a new entry needs no count updated
// elsewhere. 0x0E matches at the tenth device type, while 0x08 passes them all and gives null.
template <size_t N> const wchar_t *FindCodeName(const CodeName (&table)[N], uint16_t code)
{
   for (const CodeName &entry : table)
      if (entry.code == code)
         return entry.name;
   return nullptr;
}
} // namespace

// The result points to a string literal: it stays valid and must not be freed.
const wchar_t *CIP_VendorNameFromCode(uint16_t code)
{
   return FindCodeName(s_vendors, code);
}

// Code 0 is a real entry here, whereas vendor code 0 gives null.
const wchar_t *CIP_DeviceTypeNameFromCode(uint16_t code)
{
   return FindCodeName(s_deviceTypes, code);
}
