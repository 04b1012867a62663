// The server's own SNMP engine, which the trap receiver and the built-in
// agent present to devices.
#include "ovcore-kernel-snmp-engine.h"

#include "ovcore-kernel-configvars.h"

#include <ovsnmp.h>
#include <ovtext.h>

// Holds 32 bytes as hex pairs with colons between them: 64 digits, 31 colons and the terminator
// make 96.
#define ENGINE_ID_TEXT_SIZE 96
#define MAX_ENGINE_ID_LENGTH 32

static SNMP_Engine DefaultLocalEngine()
{
   BYTE id[12] = {0, 0, 0, 0, 0x05, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00};
   // The high bit marks the SNMPv3 form of an engine ID; the loop then stores the number most
   // significant byte first over the four leading zeros.
   uint32_t enterprise = SYSTEM_ENTERPRISE_NUMBER | 0x80000000u;
   for (int i = 0; i < 4; i++)
      id[i] = static_cast<BYTE>(enterprise >> (24 - 8 * i));
   return SNMP_Engine(id, sizeof(id));
}

SNMP_Engine GetLocalSnmpEngine()
{
   wchar_t text[ENGINE_ID_TEXT_SIZE];
   ConfigReadStr(L"SNMP.EngineId", text, ENGINE_ID_TEXT_SIZE, L"");
   wchar_t hex[ENGINE_ID_TEXT_SIZE];
   size_t length = 0;
   // Colons are dropped, so "80:00:1F" and "80001F" give the same ID.
   for (const wchar_t *p = text; *p != 0; p++)
   {
      if (*p != L':')
         hex[length++] = *p;
   }
   hex[length] = 0;
   BYTE id[MAX_ENGINE_ID_LENGTH];
   size_t idLength = StrToBinW(hex, id, MAX_ENGINE_ID_LENGTH);
   // A setting that yields no bytes, such as an empty one, selects the built-in ID.
   return (idLength > 0) ? SNMP_Engine(id, idLength) : DefaultLocalEngine();
}
