// Debug levels of the log: the default level and the levels set per tag, read on every debug
// line without the lock while no tag has a level of its own.
#include "log-internal.h"
#include "ovmutex.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <unordered_map>

static std::atomic<int> s_defaultLevel{0};
static RWLock s_tagsLock;
static std::unordered_map<std::wstring, int> s_tagLevels;
// Highest level in effect anywhere: lines above it are dropped without a lookup.
static std::atomic<int> s_highestLevel{0};
// Whether any tag has a level of its own. Without one every tag has the
// default level, which is then read without the lock: the processing
// threads ask for a tag's level for every event, and the lock's shared
// reader count was a cache line they all contended for.
static std::atomic<bool> s_anyTagLevel{false};

// Caller holds the write lock.
static void UpdateHighestLevel()
{
   int highest = s_defaultLevel;
   for (const auto &entry : s_tagLevels)
      highest = std::max(highest, entry.second);
   s_highestLevel = highest;
   s_anyTagLevel = !s_tagLevels.empty();
}

static int ClampLevel(int level)
{
   return std::min(std::max(level, 0), 9);
}

void ovlog_set_debug_level(int level)
{
   s_tagsLock.writeLock();
   s_defaultLevel = ClampLevel(level);
   UpdateHighestLevel();
   s_tagsLock.unlock();
}

int ovlog_get_debug_level()
{
   return s_defaultLevel;
}

void ovlog_set_debug_level_tag(const wchar_t *tag, int level)
{
   if (tag == nullptr || *tag == 0)
      return;
   s_tagsLock.writeLock();
   if (level < 0)
      s_tagLevels.erase(tag);
   else
      s_tagLevels[tag] = ClampLevel(level);
   UpdateHighestLevel();
   s_tagsLock.unlock();
}

bool ovlog_set_debug_level_tag(const char *tagAndLevel)
{
   const char *colon = strrchr(tagAndLevel, ':');
   if (colon == nullptr || colon == tagAndLevel || colon[1] == 0)
      return false;
   char *end;
   errno = 0;
   long level = strtol(colon + 1, &end, 0);
   if (*end != 0 || errno != 0 || level < -1 || level > 9)
      return false;
   String tag(tagAndLevel, static_cast<size_t>(colon - tagAndLevel));
   String trimmed = tag.trimmed();
   if (trimmed.isEmpty())
      return false;
   ovlog_set_debug_level_tag(trimmed.cstr(), static_cast<int>(level));
   return true;
}

// Caller holds the read lock. The tag itself, then each shorter dotted prefix.
static int LookupLevel(const wchar_t *tag)
{
   if (s_tagLevels.empty() || tag == nullptr)
      return s_defaultLevel;
   std::wstring name(tag);
   while (true)
   {
      auto it = s_tagLevels.find(name);
      if (it != s_tagLevels.end())
         return it->second;
      size_t dot = name.rfind(L'.');
      if (dot == std::wstring::npos)
         return s_defaultLevel;
      name.resize(dot);
   }
}

int ovlog_get_debug_level_tag(const wchar_t *tag)
{
   if (!s_anyTagLevel.load())
      return s_defaultLevel;
   s_tagsLock.readLock();
   int level = LookupLevel(tag);
   s_tagsLock.unlock();
   return level;
}

bool IsDebugLevelEnabled(const wchar_t *tag, int level)
{
   if (level > s_highestLevel.load(std::memory_order_relaxed))
      return false;
   return level <= ovlog_get_debug_level_tag(tag);
}

bool IsObjectDebugLevelEnabled(const wchar_t *tag, uint32_t objectId, int level)
{
   if (level > s_highestLevel.load(std::memory_order_relaxed))
      return false;
   wchar_t objectTag[256];
   swprintf(objectTag, countof(objectTag), L"%ls.%u", (tag != nullptr) ? tag : L"", objectId);
   return level <= ovlog_get_debug_level_tag(objectTag);
}

std::vector<DebugTagLevel> ovlog_get_all_debug_tags()
{
   std::vector<DebugTagLevel> tags;
   s_tagsLock.readLock();
   for (const auto &entry : s_tagLevels)
      tags.push_back(DebugTagLevel{String(entry.first.c_str()), entry.second});
   s_tagsLock.unlock();
   return tags;
}
