// The two files that tie a cluster node to its cluster across restarts: the
// server ID of the database it was first started on, and its own GUID.
// Both are 8-bit text, readable by the server's user only.
#include "ha-controller.h"

#include <ovlog.h>
#include <ovtext.h>
#include <ovfileio.h>
#include <ovtypes.h>
#include <ovunicode.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define DEBUG_TAG L"ha"

static const wchar_t *const CLUSTER_ID_FILE = L"ha-cluster.id";
static const wchar_t *const NODE_GUID_FILE = L"ha-node.guid";

void HAIdentityFilePath(const wchar_t *dataDir, const wchar_t *name, wchar_t *path)
{
   swprintf(path, MAX_PATH, L"%ls/%ls", dataDir, name);
}

// At most size - 1 bytes, trimmed; false when the file cannot be opened.
static bool ReadIdentityFile(const wchar_t *path, char *text, size_t size)
{
   char *file = UTF8StringFromWideString(path);
   int fd = open(file, O_RDONLY | O_CLOEXEC);
   MemFree(file);
   if (fd < 0)
      return false;
   ssize_t length = read(fd, text, size - 1);
   close(fd);
   text[(length > 0) ? length : 0] = 0;
   TrimA(text);
   return true;
}

// Written whole or not at all: a half-written GUID would rename the node.
static bool WriteIdentityFile(const wchar_t *path, const char *text)
{
   char *file = UTF8StringFromWideString(path);
   char temporary[MAX_PATH + 8];
   snprintf(temporary, sizeof(temporary), "%s.new", file);
   bool written = false;
   int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
   if (fd >= 0)
   {
      written = (fchmod(fd, 0600) == 0) && WriteFully(fd, text, strlen(text)) && (fsync(fd) == 0);
      written = (close(fd) == 0) && written;
      written = written && (rename(temporary, file) == 0);
      if (!written)
         unlink(temporary);
   }
   MemFree(file);
   return written;
}

bool HABindClusterIdentity(const wchar_t *dataDir, uint64_t serverId)
{
   wchar_t path[MAX_PATH];
   HAIdentityFilePath(dataDir, CLUSTER_ID_FILE, path);
   char databaseId[32];
   snprintf(databaseId, sizeof(databaseId), "%016llX", static_cast<unsigned long long>(serverId));
   char boundId[32];
   if (ReadIdentityFile(path, boundId, sizeof(boundId)))
   {
      if (strcmp(boundId, databaseId) == 0)
         return true;
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Database belongs to a different cluster (database server ID %hs, this node is bound to cluster %hs); remove %ls to "
                      L"re-home this node",
                      databaseId, boundId, path);
      return false;
   }
   if (!WriteIdentityFile(path, databaseId))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot save cluster binding to %ls", path);
      return false;
   }
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Node bound to cluster with server ID %hs", databaseId);
   return true;
}

bool HAObtainNodeGuid(const wchar_t *dataDir, uuid *guid)
{
   wchar_t path[MAX_PATH];
   HAIdentityFilePath(dataDir, NODE_GUID_FILE, path);
   char text[64];
   if (ReadIdentityFile(path, text, sizeof(text)))
   {
      *guid = uuid::parseA(text);
      if (!guid->isNull())
         return true;
   }
   *guid = uuid::generate();
   char generated[64];
   guid->toStringA(generated);
   if (!WriteIdentityFile(path, generated))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot save cluster node GUID to %ls", path);
      return false;
   }
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Generated new cluster node GUID %hs", generated);
   return true;
}
