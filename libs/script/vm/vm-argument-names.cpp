// Positional local names with their precomputed hashes.
#include "vm-argument-names.h"
#include <cstdio>
#include <new>

// Formats a number as "$" and its decimal digits and stores the name's hash with it, for the
// shared table and for single entries outside it.
static void BuildEntry(int number, OVSL_Identifier *name, uint32_t *hash)
{
   // The longest text, "$-2147483648", needs 13 bytes with its terminator.
   char text[16];
   int length = snprintf(text, sizeof(text), "$%d", number);
   name->set(text, static_cast<size_t>(length));
   *hash = OVSLHashIdentifier(*name);
}

const OVSLArgumentName::Entry *OVSLArgumentName::buildTable()
{
   static Entry built[TABLE_SIZE];
   for (int i = 0; i < TABLE_SIZE; i++)
      BuildEntry(i, &built[i].name, &built[i].hash);
   return built;
}

void OVSLArgumentName::buildOwn(int number)
{
   Entry *own = new (m_own) Entry();
   BuildEntry(number, &own->name, &own->hash);
   m_entry = own;
}
