// FILE methods that move data: read and readLine take bytes from the file
// as UTF-8 text, write and writeLine put text there as UTF-8 bytes. A closed
// file reads as null and takes no writes.
#include "class-file.h"
#include "ovsl-errors.h"
#include "ovsl-vm.h"
#include <string>

namespace
{
// A line longer than this comes back in pieces of this many characters, as
// from a wide-character line read into a buffer of 8192.
const int LINE_PIECE_CHARACTERS = 8191;
const size_t READ_CHUNK_SIZE = 65536;

OVSL_FileData *FileOf(OVSL_Object *object)
{
   return static_cast<OVSL_FileData *>(object->getData());
}

bool AtEnd(const OVSL_FileData *file)
{
   return file->closed || (feof(file->handle) != 0);
}

// Up to count bytes, read in chunks so that a huge count costs no more
// memory than the file holds.
std::string ReadUpTo(FILE *handle, int64_t count)
{
   std::string bytes;
   while (count > 0)
   {
      size_t wanted = (static_cast<uint64_t>(count) < READ_CHUNK_SIZE) ? static_cast<size_t>(count) : READ_CHUNK_SIZE;
      size_t start = bytes.size();
      bytes.resize(start + wanted);
      size_t got = fread(&bytes[start], 1, wanted, handle);
      bytes.resize(start + got);
      count -= static_cast<int64_t>(got);
      if (got < wanted)
         break;
   }
   return bytes;
}

// The bytes of one line piece: up to and including a line feed, at most
// LINE_PIECE_CHARACTERS UTF-8 characters.
std::string ReadLinePiece(FILE *handle)
{
   std::string bytes;
   int characters = 0;
   int byte;
   while ((byte = getc(handle)) != EOF)
   {
      bool startsCharacter = (byte & 0xC0) != 0x80;
      if (startsCharacter && (characters == LINE_PIECE_CHARACTERS))
      {
         ungetc(byte, handle);
         break;
      }
      if (startsCharacter)
         characters++;
      bytes.push_back(static_cast<char>(byte));
      if (byte == '\n')
         break;
   }
   return bytes;
}

int Read(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   OVSL_FileData *file = FileOf(object);
   if (AtEnd(file))
      return OVSL_ERR_SUCCESS;
   int64_t count = argv[0]->getValueAsInt64();
   if (count <= 0)
   {
      *result = vm->createValue(L"");
      return OVSL_ERR_SUCCESS;
   }
   std::string bytes = ReadUpTo(file->handle, count);
   // The text ends at the first zero byte, as a C string of the bytes would.
   *result = bytes.empty() ? vm->createValue() : vm->createValue(bytes.c_str());
   return OVSL_ERR_SUCCESS;
}

int ReadLine(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   OVSL_FileData *file = FileOf(object);
   if (AtEnd(file))
      return OVSL_ERR_SUCCESS;
   std::string bytes = ReadLinePiece(file->handle);
   if (bytes.empty())
      return OVSL_ERR_SUCCESS;
   size_t lineFeed = bytes.find('\n');
   if (lineFeed != std::string::npos)
      bytes.resize(lineFeed);
   *result = vm->createValue(bytes.c_str());
   return OVSL_ERR_SUCCESS;
}

// An empty text writes nothing, not even the line end.
int WriteText(OVSL_Object *object, OVSL_Value *text, bool lineEnd)
{
   if (!text->isString())
      return OVSL_ERR_NOT_STRING;
   OVSL_FileData *file = FileOf(object);
   const char *utf8 = text->getValueAsMBString();
   if (file->closed || (*utf8 == 0))
      return OVSL_ERR_SUCCESS;
   fwrite(utf8, 1, strlen(utf8), file->handle);
   if (lineEnd)
      fputc('\n', file->handle);
   return OVSL_ERR_SUCCESS;
}

int Write(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return WriteText(object, argv[0], false);
}

int WriteLine(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return WriteText(object, argv[0], true);
}

const OVSL_NamedMethod TRANSFER_METHODS[] = {
   {"read", Read, 1},
   {"readLine", ReadLine, 0},
   {"write", Write, 1},
   {"writeLine", WriteLine, 1},
};
} // namespace

void AddFileTransferMethods(OVSL_MethodTable *methods)
{
   AddNamedMethods(methods, TRANSFER_METHODS, sizeof(TRANSFER_METHODS) / sizeof(TRANSFER_METHODS[0]));
}
