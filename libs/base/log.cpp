#include "ovlog.h"
#include "ovstring.h"

#include <atomic>
#include <cstdio>

// Minimal logger: lines go to standard error until the full logger with
// files, rotation and per-tag levels replaces this file.
static std::atomic<int> s_debugLevel{0};

void ovlog_write_tag2(int16_t severity, const wchar_t *tag, const wchar_t *format, va_list args)
{
   StringBuffer line;
   line.appendFormattedString(L"[%-20ls] ", tag);
   line.appendFormattedStringV(format, args);
   char *utf8 = line.getUTF8String();
   fprintf(stderr, "%s\n", utf8);
   MemFree(utf8);
}

void ovlog_write_tag(int16_t severity, const wchar_t *tag, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_write_tag2(severity, tag, format, args);
   va_end(args);
}

void ovlog_debug_tag2(const wchar_t *tag, int level, const wchar_t *format, va_list args)
{
   if (level <= s_debugLevel.load(std::memory_order_relaxed))
      ovlog_write_tag2(OVLOG_DEBUG, tag, format, args);
}

void ovlog_debug_tag(const wchar_t *tag, int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag2(tag, level, format, args);
   va_end(args);
}

void ovlog_set_debug_level(int level) { s_debugLevel = level; }
int ovlog_get_debug_level() { return s_debugLevel; }
void ovlog_set_debug_level_tag(const wchar_t *tag, int level) {}
bool ovlog_set_debug_level_tag(const char *tagAndLevel) { return false; }
int ovlog_get_debug_level_tag(const wchar_t *tag) { return s_debugLevel; }
