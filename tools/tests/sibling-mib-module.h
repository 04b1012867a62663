// A generated module of many objects under one parent, for the MIB
// compiler's speed: the syntaxes cycle through a keyword type, an imported
// and a local textual convention and a local type assignment, and the parent
// is defined after its children, so that every lookup by name the compiler
// makes is exercised at the module's full size. The sub-identifiers are a
// permutation of 1..count rather than ascending, so that declaration order
// and numeric order of the siblings differ. It imports from the SMI base
// modules of tools/tests/mibs/base.
#pragma once

#include <cstddef>
#include <numeric>
#include <string>

// Object i (from 0) of the module, in declaration order.
struct SiblingMibObject
{
   std::string name;
   size_t subId;
   const char *syntax;
};

class SiblingMibModule
{
   size_t m_count;
   size_t m_stride;

public:
   explicit SiblingMibModule(size_t count) : m_count(count), m_stride(7919)
   {
      while (std::gcd(m_stride, m_count) != 1)
         m_stride += 2;
   }

   SiblingMibObject object(size_t i) const
   {
      static const char *const syntaxes[] = { "Integer32", "DisplayString", "GenLevel", "GenCount" };
      return { "genObject" + std::to_string(i), (i * m_stride) % m_count + 1, syntaxes[i % 4] };
   }

   std::string text() const
   {
      std::string text = "GEN-SIBLINGS-MIB DEFINITIONS ::= BEGIN\n"
                         "IMPORTS enterprises, Integer32, Counter32, OBJECT-TYPE FROM SNMPv2-SMI\n"
                         "        DisplayString, TEXTUAL-CONVENTION FROM SNMPv2-TC;\n"
                         "GenLevel ::= TEXTUAL-CONVENTION\n"
                         "    STATUS current\n"
                         "    DESCRIPTION \"A level.\"\n"
                         "    SYNTAX INTEGER { low(1), high(2) }\n"
                         "GenCount ::= Counter32\n";
      for (size_t i = 0; i < m_count; i++)
      {
         SiblingMibObject o = object(i);
         text += o.name + " OBJECT-TYPE\n    SYNTAX " + o.syntax + "\n    MAX-ACCESS read-only\n    STATUS current\n    DESCRIPTION \"" + o.name +
                 ".\"\n    ::= { genRoot " + std::to_string(o.subId) + " }\n";
      }
      text += "genRoot OBJECT IDENTIFIER ::= { enterprises 99999 }\nEND\n";
      return text;
   }
};
