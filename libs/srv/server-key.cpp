// The server's RSA key: read from its file in the data folder, or generated and written back
// through a fresh owner-only file renamed over the old one.
#include "ovsrv-server-key.h"

#include <ovcp-crypto.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <openssl/pem.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

String ServerKeyFilePath(const wchar_t *dataDirectory)
{
   StringBuffer path(dataDirectory);
   path.append(L"/server_key");
   return path;
}

// Written to a fresh file beside the target, then renamed over it: the key
// never sits in a file with wider rights, and a broken old file is replaced
// whole.
static bool SaveServerKey(EVP_PKEY *key, const std::string &path)
{
   std::string temporaryPath = path + ".new";
   unlink(temporaryPath.c_str());
   int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
   if (fd == -1)
      return false;
   FILE *file = fdopen(fd, "w");
   if (file == nullptr)
   {
      close(fd);
      unlink(temporaryPath.c_str());
      return false;
   }
   bool written = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
   written = (fflush(file) == 0) && (fsync(fileno(file)) == 0) && written;
   fclose(file);
   if (!written || rename(temporaryPath.c_str(), path.c_str()) != 0)
   {
      unlink(temporaryPath.c_str());
      return false;
   }
   return true;
}

EVP_PKEY *LoadOrCreateServerKey(const wchar_t *path, int generatedKeyBits, ServerKeySaving saving, bool *saved)
{
   if (saved != nullptr)
      *saved = (saving == ServerKeySaving::Keep);
   char *utf8Path = UTF8StringFromWideString(path);
   std::string file(utf8Path);
   MemFree(utf8Path);

   EVP_PKEY *key = RSALoadKeyFromPEMFile(file.c_str());
   if (key != nullptr)
      return key;

   ovlog_debug_tag(L"crypto", 1, L"Generating RSA key pair...");
   key = RSAGenerateKey(generatedKeyBits);
   if (key == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"crypto", L"Failed to generate RSA key");
      return nullptr;
   }
   if ((saving == ServerKeySaving::Keep) && !SaveServerKey(key, file))
   {
      ovlog_write_tag(OVLOG_ERROR, L"crypto", L"Cannot save server key to file \"%ls\"", path);
      if (saved != nullptr)
         *saved = false;
   }
   return key;
}
