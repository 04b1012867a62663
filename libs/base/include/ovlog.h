// The process logger. Every component logs through ovlog_write_tag (for the
// log proper) and ovlog_debug_tag (debug output filtered by a level per tag).
// Tags are dotted lower-case names ("db.query", "poll.status"); a tag level
// set for "db" also applies to "db.query" unless that tag has its own level.
// Tags without a level of their own, or of a parent, use the default level.
//
// Lines go to the target chosen by ovlog_open (a file rotated by size or by
// day, the system log, the system journal through standard error, or standard
// output), one UTF-8 line per message with time stamp, severity, thread id
// and tag. Before ovlog_open lines go to standard error.
//
// Thread-safe. A debug line whose level is filtered out is not formatted.
#pragma once

#include "ovstring.h"
#include <cstdarg>
#include <vector>

#define OVLOG_ERROR   1
#define OVLOG_WARNING 2
#define OVLOG_INFO    4
#define OVLOG_DEBUG   128

// ovlog_open flags
#define OVLOG_USE_SYSLOG        0x00000001 // the log name is the system log's identity
#define OVLOG_PRINT_TO_CONSOLE  0x00000002 // echo every line to the console writer
#define OVLOG_BACKGROUND_WRITER 0x00000004 // a thread writes the file; callers do not wait for the disk
#define OVLOG_USE_SYSTEMD       0x00000010 // lines with journal priority prefixes on standard error
#define OVLOG_JSON_FORMAT       0x00000020 // one JSON object per line
#define OVLOG_USE_STDOUT        0x00000040 // lines on standard output

#define OVLOG_ROTATION_DISABLED 0
#define OVLOG_ROTATION_DAILY    1
#define OVLOG_ROTATION_BY_SIZE  2

bool ovlog_open(const wchar_t *logName, uint32_t flags);
void ovlog_close();

// Mode, size that triggers rotation (bytes, at least 1024 in size mode),
// rotated files kept (0..128) and the strftime pattern of daily file suffixes
// (empty: "%Y%m%d"). False when a value is out of range; nothing changes then.
bool ovlog_set_rotation_policy(int rotationMode, uint64_t maxLogSize, int historySize, const wchar_t *dailySuffix);
// Rotates the log file now; false when there is no log file or renaming failed.
bool ovlog_rotate();
// Called after every rotation, with the new file open, to start it with a header.
void ovlog_set_rotation_hook(void (*hook)());

// Receives every line when the log was opened with OVLOG_PRINT_TO_CONSOLE
// (called as writer(L"%ls\n", line)); null restores plain standard output.
void ovlog_set_console_writer(void (*writer)(const wchar_t *format, ...));
// Receives every debug line that passes the level filter, with its tag (may be
// null) and unformatted arguments, besides the log itself; null removes it.
void ovlog_set_debug_writer(void (*writer)(const wchar_t *tag, const wchar_t *format, va_list args));

void ovlog_write(int16_t severity, const wchar_t *format, ...);
void ovlog_write_tag(int16_t severity, const wchar_t *tag, const wchar_t *format, ...);
void ovlog_write_tag2(int16_t severity, const wchar_t *tag, const wchar_t *format, va_list args);
void ovlog_debug(int level, const wchar_t *format, ...);
void ovlog_debug_tag(const wchar_t *tag, int level, const wchar_t *format, ...);
void ovlog_debug_tag2(const wchar_t *tag, int level, const wchar_t *format, va_list args);
// Debug output of one object: filtered by the level of "tag.objectId", so one
// object's output can be raised alone; without such a level the tag's applies.
void ovlog_debug_tag_object(const wchar_t *tag, uint32_t objectId, int level, const wchar_t *format, ...);
void ovlog_debug_tag_object2(const wchar_t *tag, uint32_t objectId, int level, const wchar_t *format, va_list args);
// Whether a line of this level for the object would be written; callers ask
// first when the line's arguments are costly to build.
bool ovlog_is_object_debug_enabled(const wchar_t *tag, uint32_t objectId, int level);

// Levels run from 0 (off) to 9 (everything).
void ovlog_set_debug_level(int level);
int ovlog_get_debug_level();
// A level below 0 removes the tag's own level, so it follows its parent or the default.
void ovlog_set_debug_level_tag(const wchar_t *tag, int level);
// "tag:level" as given on a command line (level decimal, 0x hexadecimal or
// 0 octal, -1..9); false when malformed.
bool ovlog_set_debug_level_tag(const char *tagAndLevel);
// Effective level of the tag after the prefix rule.
int ovlog_get_debug_level_tag(const wchar_t *tag);

struct DebugTagLevel
{
   String tag;
   int level;
};
// Tags that have a level of their own, in no particular order.
std::vector<DebugTagLevel> ovlog_get_all_debug_tags();
