// A fixture that collects the debug lines written during a test, formatted,
// and gives the tag it watches back its inherited level afterwards.
#pragma once

#include <ovlog.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

class DebugLineCapture : public testing::Test
{
   const wchar_t *m_tag;

   static void CaptureLine(const wchar_t *, const wchar_t *format, va_list args)
   {
      wchar_t line[256];
      vswprintf(line, 256, format, args);
      lines.emplace_back(line);
   }

 protected:
   static inline std::vector<std::wstring> lines;

   explicit DebugLineCapture(const wchar_t *tag) : m_tag(tag) {}

   void SetUp() override
   {
      lines.clear();
      ovlog_set_debug_writer(CaptureLine);
   }
   void TearDown() override
   {
      ovlog_set_debug_writer(nullptr);
      ovlog_set_debug_level_tag(m_tag, -1);
   }
};
