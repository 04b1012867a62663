// The older string functions of the core function set. Positions are 1-based
// as scripts written for them expect; 0 means "not found".
#include "native-core.h"
#include <ovsl-array.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovstring.h>
#include <ovstrlist.h>

#include <algorithm>
#include <cwchar>

int F_length(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   uint32_t length;
   argv[0]->getValueAsString(&length);
   *result = vm->createValue(length);
   return OVSL_ERR_SUCCESS;
}

// Start: null or anything below 2 is the first character.
static int SubstrStart(OVSL_Value *value, int32_t *start)
{
   if (value->isNull())
   {
      *start = 0;
      return OVSL_ERR_SUCCESS;
   }
   if (!value->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   *start = std::max(value->getValueAsInt32(), 1) - 1;
   return OVSL_ERR_SUCCESS;
}

int F_substr(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 2 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   int32_t start;
   int rc = SubstrStart(argv[1], &start);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   if (argc > 2 && !argv[2]->isInteger())
      return OVSL_ERR_NOT_INTEGER;

   uint32_t length;
   const wchar_t *text = argv[0]->getValueAsString(&length);
   if (static_cast<uint32_t>(start) >= length)
   {
      *result = vm->createValue(L"");
      return OVSL_ERR_SUCCESS;
   }
   uint32_t count = length - start;
   if (argc > 2)
      count = std::min(count, static_cast<uint32_t>(std::max(argv[2]->getValueAsInt32(), 0)));
   *result = vm->createValue(text + start, count);
   return OVSL_ERR_SUCCESS;
}

struct SearchArguments
{
   const wchar_t *text;
   uint32_t textLength;
   const wchar_t *search;
   uint32_t searchLength;
   int32_t start; // 1-based, 0 when absent
};

static int ReadSearchArguments(int argc, OVSL_Value **argv, SearchArguments *args)
{
   if (argc < 2 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString() || !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   if (argc > 2 && !argv[2]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   args->text = argv[0]->getValueAsString(&args->textLength);
   args->search = argv[1]->getValueAsString(&args->searchLength);
   args->start = (argc > 2) ? std::max(argv[2]->getValueAsInt32(), 0) : 0;
   return OVSL_ERR_SUCCESS;
}

static bool MatchesAt(const SearchArguments &args, uint32_t position)
{
   return wmemcmp(args.text + position, args.search, args.searchLength) == 0;
}

// 1-based position of the first match at or after start, 0 without one.
static int32_t FindForward(const SearchArguments &args)
{
   if (args.searchLength == 0 || args.searchLength > args.textLength)
      return 0;
   uint32_t last = args.textLength - args.searchLength;
   for (uint32_t i = (args.start > 0) ? args.start - 1 : 0; i <= last; i++)
      if (MatchesAt(args, i))
         return static_cast<int32_t>(i + 1);
   return 0;
}

// 1-based position of the last match beginning at or before start.
static int32_t FindBackward(const SearchArguments &args)
{
   if (args.searchLength == 0 || args.searchLength > args.textLength)
      return 0;
   uint32_t last = args.textLength - args.searchLength;
   uint32_t from = (args.start > 0) ? std::min(static_cast<uint32_t>(args.start - 1), last) : last;
   for (uint32_t i = from + 1; i-- > 0;)
      if (MatchesAt(args, i))
         return static_cast<int32_t>(i + 1);
   return 0;
}

int F_index(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   SearchArguments args;
   int rc = ReadSearchArguments(argc, argv, &args);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = vm->createValue(FindForward(args));
   return OVSL_ERR_SUCCESS;
}

int F_rindex(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   SearchArguments args;
   int rc = ReadSearchArguments(argc, argv, &args);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = vm->createValue(FindBackward(args));
   return OVSL_ERR_SUCCESS;
}

int F_replace(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString() || !argv[2]->isString())
      return OVSL_ERR_NOT_STRING;
   StringBuffer text(argv[0]->getValueAsCString());
   text.replace(argv[1]->getValueAsCString(), argv[2]->getValueAsCString());
   *result = vm->createValue(text.cstr(), text.length());
   return OVSL_ERR_SUCCESS;
}

int F_inList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString() || !argv[2]->isString())
      return OVSL_ERR_NOT_STRING;
   String list(argv[0]->getValueAsCString());
   const wchar_t *separator = argv[1]->getValueAsCString();
   const wchar_t *value = argv[2]->getValueAsCString();
   bool found = false;
   if (!list.isEmpty() && *separator != 0 && *value != 0)
   {
      StringList pieces = list.split(separator, true);
      for (int i = 0; i < pieces.size() && !found; i++)
         found = (wcscmp(pieces.get(i), value) == 0);
   }
   *result = vm->createValue(found);
   return OVSL_ERR_SUCCESS;
}

int F_ArrayToString(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isArray())
      return OVSL_ERR_NOT_ARRAY;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   StringBuffer text;
   argv[0]->getValueAsArray()->toString(&text, argv[1]->getValueAsCString(), false);
   *result = vm->createValue(text.cstr(), text.length());
   return OVSL_ERR_SUCCESS;
}
