// An event template: the code, name and default severity an event takes
// when it is posted. Only what data collection reads so far; the events
// subsystem loads them.
//
// Thread-safety: immutable once made; shared by reference.
#pragma once

#include <ovstring.h>

#include <cstdint>

class EventTemplate
{
 public:
   EventTemplate(uint32_t code, const wchar_t *name, int severity) : m_code(code), m_name(name), m_severity(severity) {}

   uint32_t getCode() const { return m_code; }
   const String &getName() const { return m_name; }
   // 0 normal, 1 warning, 2 minor, 3 major, 4 critical.
   int getSeverity() const { return m_severity; }

 private:
   uint32_t m_code;
   String m_name;
   int m_severity;
};
