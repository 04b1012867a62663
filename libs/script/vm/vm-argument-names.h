// Names of the positional locals "$1", "$2", ... that carry call arguments,
// regular-expression groups and bound parameters. The first ones are built
// once with their scope hashes, since every call looks them up.
//
// Thread-safety: the table is built on first use (thread-safe static
// initialisation) and read-only afterwards.
#pragma once

#include "ovsl-variable.h"

class OVSLArgumentName
{
   static constexpr int TABLE_SIZE = 64;

   struct Entry
   {
      OVSL_Identifier name;
      uint32_t hash;
   };

   // Numbers outside the table build their name here, only when needed.
   alignas(Entry) unsigned char m_own[sizeof(Entry)];
   const Entry *m_entry;

   static const Entry *buildTable();
   static const Entry *table()
   {
      static const Entry *entries = buildTable();
      return entries;
   }
   void buildOwn(int number);

 public:
   // Inline: every call and every bound parameter names one.
   explicit OVSLArgumentName(int number)
   {
      if (number >= 0 && number < TABLE_SIZE)
         m_entry = table() + number;
      else
         buildOwn(number);
   }
   OVSLArgumentName(const OVSLArgumentName &) = delete;
   OVSLArgumentName &operator=(const OVSLArgumentName &) = delete;

   const OVSL_Identifier &name() const { return m_entry->name; }
   uint32_t hash() const { return m_entry->hash; }
};
