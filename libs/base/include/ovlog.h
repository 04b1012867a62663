// The process logger. Every component logs through ovlog_write_tag (for the
// log proper) and ovlog_debug_tag (debug output filtered by a level per tag).
// Tags are dotted lower-case names ("db.query", "poll.status"); a tag level
// set for "db" also applies to "db.query" unless that tag has its own level.
//
// Thread-safe. A debug line whose level is filtered out is not formatted.
#pragma once

#include "ovtypes.h"
#include <cstdarg>

#define OVLOG_ERROR   1
#define OVLOG_WARNING 2
#define OVLOG_INFO    4
#define OVLOG_DEBUG   128

void ovlog_write_tag(int16_t severity, const wchar_t *tag, const wchar_t *format, ...);
void ovlog_write_tag2(int16_t severity, const wchar_t *tag, const wchar_t *format, va_list args);
void ovlog_debug_tag(const wchar_t *tag, int level, const wchar_t *format, ...);
void ovlog_debug_tag2(const wchar_t *tag, int level, const wchar_t *format, va_list args);

void ovlog_set_debug_level(int level);
int ovlog_get_debug_level();
void ovlog_set_debug_level_tag(const wchar_t *tag, int level);
// "tag:level" as given on a command line; false when malformed.
bool ovlog_set_debug_level_tag(const char *tagAndLevel);
int ovlog_get_debug_level_tag(const wchar_t *tag);
