#define PCRE2_CODE_UNIT_WIDTH 32
#include "ovcore-object-class-index.h"
#include "ovcore-objects-lookup.h"
#include "object-lookup-filters.h"

#include <pcre2.h>

#include <cwchar>

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

// Caseless, "." matching newlines too, any newline sequence ending a line
// and "\R" matching any Unicode line break.
static pcre2_code *CompileNamePattern(const wchar_t *regex)
{
   pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
   pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
   pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
   int errorCode;
   PCRE2_SIZE errorOffset;
   pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex), PCRE2_ZERO_TERMINATED,
                                    PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset, context);
   pcre2_compile_context_free(context);
   return code;
}

std::unique_ptr<SharedObjectArray<NetObj>> FindObjectsByRegex(const wchar_t *regex, int objectClass)
{
   pcre2_code *code = CompileNamePattern(regex);
   if (code == nullptr)
      return nullptr;
   pcre2_match_data *matchData = pcre2_match_data_create_from_pattern(code, nullptr);
   std::unique_ptr<SharedObjectArray<NetObj>> result = ObjectIndexOfClass(objectClass).getObjects(
       [&](NetObj *object)
       {
          if (!IsLiveOfClass(*object, objectClass))
             return false;
          const wchar_t *name = object->getName();
          return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(name), wcslen(name), 0, 0, matchData, nullptr) >= 0;
       });
   pcre2_match_data_free(matchData);
   pcre2_code_free(code);
   return result;
}
