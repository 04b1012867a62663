// Feeds arbitrary bytes to the compiled MIB file loader through a memory
// file, so the fuzzer exercises the same path as a file on disk. The first
// byte picks the shape: even, the rest is the whole file; odd, the rest is
// records wrapped in a correct header and checksum (compressed when bit 1 is
// set), so that mutations reach the record parser instead of dying at the
// checksum.
#include "../mib-file-format.h"
#include "ovsnmp-mib.h"
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wchar.h>
#include <zlib.h>

static int MemoryFile()
{
   static int fd = memfd_create("mib-fuzz", 0);
   if (fd < 0)
      abort();
   return fd;
}

static std::vector<uint8_t> WrapRecords(const uint8_t *records, size_t size, bool compress)
{
   std::vector<uint8_t> payload(records, records + size);
   if (compress)
   {
      uLongf compressedSize = compressBound(size);
      payload.resize(compressedSize);
      if (compress2(payload.data(), &compressedSize, records, size, 1) != Z_OK)
         abort();
      payload.resize(compressedSize);
   }
   MIBFileHeader header = {MIB_FILE_VERSION, static_cast<uint8_t>(compress ? MIB_FILE_FLAG_COMPRESSED : 0), 0,
                           static_cast<uint32_t>(payload.size()), static_cast<uint32_t>(size), 0};
   std::vector<uint8_t> file(MIB_FILE_HEADER_SIZE);
   EncodeMIBFileHeader(header, file.data());
   header.crc = MIBFileChecksum(file.data(), records, size);
   EncodeMIBFileHeader(header, file.data());
   file.insert(file.end(), payload.begin(), payload.end());
   return file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size == 0)
      return 0;
   std::vector<uint8_t> file = (data[0] & 1) ? WrapRecords(data + 1, size - 1, (data[0] & 2) != 0)
                                             : std::vector<uint8_t>(data + 1, data + size);
   int fd = MemoryFile();
   if (ftruncate(fd, 0) != 0 || pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
      abort();
   wchar_t path[64];
   swprintf(path, 64, L"/proc/self/fd/%d", fd);

   SNMP_MIBObject *root = nullptr;
   if (SnmpLoadMIBTree(path, &root) == 0)
   {
      const uint32_t oid[] = {1, 3, 6, 1};
      SnmpFindMIBObjectByOID(root, oid, 4);
      delete root;
   }
   uint32_t timestamp;
   SnmpGetMIBTreeTimestamp(path, &timestamp);
   return 0;
}
