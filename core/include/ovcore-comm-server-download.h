// A file a client sends to the server, received into the server's own store.
// Its creator sets one identifier (a package id, import flags) and may give
// a completion action, run after the file is closed with the file name,
// that identifier and whether the file arrived complete.
//
// Thread-safety: as DownloadFileInfo, one thread at a time.
#pragma once

#include <ovagent-download.h>

#include <functional>

class ServerDownloadFileInfo : public DownloadFileInfo
{
 public:
   using Completion = std::function<void(const wchar_t *fileName, uint32_t id, bool success)>;

   ServerDownloadFileInfo(const wchar_t *fileName, Completion completion);

   // The completion learns whether the file is complete, not only whether
   // the sender finished.
   bool close(bool success, bool removeOnFailure, bool reserved) override;

   uint32_t getId() const { return m_id; }
   void setId(uint32_t id) { m_id = id; }

   // The package row for this upload, its id being the record's identifier;
   // the command is kept to 4000 characters. False when the insert fails.
   bool insertPackageRecord(const wchar_t *description, const wchar_t *name, const wchar_t *version, const wchar_t *type,
                            const wchar_t *platform, const wchar_t *fileName, const wchar_t *command);

 private:
   Completion m_completion;
   uint32_t m_id = 0;
};
