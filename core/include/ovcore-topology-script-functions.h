// The server's script function that stands with topology: the vendor of a
// MAC address.
//
// Thread-safety: the handler runs on the thread of the VM that calls it.
#pragma once

class OVSL_Value;
class OVSL_VM;

int F_FindVendorByMACAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
