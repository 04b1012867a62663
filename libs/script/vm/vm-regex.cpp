// Regular-expression matching for "match" and "imatch": PCRE2 on our
// 32-bit wide text; the groups of a match land in the locals "$0", "$1"...
#define PCRE2_CODE_UNIT_WIDTH 32
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-operators.h"
#include "vm-argument-names.h"
#include <ovregex-limits.h>
#include <pcre2.h>
#include <memory>

// Turns the two topmost stack values into a match result: false when the pattern does not match,
// else an array with one entry per group. The compiled pattern comes from a cache that holds a
// single pattern and owns its code, so a loop repeating one match compiles it once. Failures are
// reported through error() and push no result; only memory that runs out is thrown.
static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR), "wide text is UTF-32 on this platform");

static constexpr int MAX_CAPTURES = 64;

// Null stands for a rejected pattern and for a context that could not be created; the caller
// reports both as a regexp error.
static pcre2_code *CompilePattern(const wchar_t *pattern, size_t length, bool ignoreCase)
{
   pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
   if (context == nullptr)
      return nullptr;
   pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
   pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
   // PCRE2_MATCH_INVALID_UTF lets a subject with invalid code points be searched around them
   // instead of failing the match.
   uint32_t options = PCRE2_DOTALL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (ignoreCase ? PCRE2_CASELESS : 0);
   int errorCode;
   PCRE2_SIZE errorOffset;
   pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), length, options, &errorCode, &errorOffset, context);
   pcre2_compile_context_free(context);
   return code;
}

// Takes over the code even when it throws: it is freed then, and the cache stays empty. The
// pattern is copied because the caller's text goes with its operand.
void OVSL_RegexCache::store(const wchar_t *pattern, size_t length, bool ignoreCase, void *code)
{
   clear();
   m_pattern = MemAllocArray<wchar_t>(length + 1);
   if (m_pattern == nullptr)
   {
      pcre2_code_free(static_cast<pcre2_code *>(code));
      throw std::bad_alloc();
   }
   wmemcpy(m_pattern, pattern, length);
   m_pattern[length] = 0;
   m_length = length;
   m_ignoreCase = ignoreCase;
   m_code = code;
}

void OVSL_RegexCache::clear()
{
   // A null code is accepted, so clearing an empty cache is harmless.
   pcre2_code_free(static_cast<pcre2_code *>(m_code));
   m_code = nullptr;
   MemFreeAndNull(m_pattern);
   m_length = 0;
}

OVSL_Value *OVSL_VM::matchRegexp(OVSL_Value *subject, OVSL_Value *pattern, bool ignoreCase)
{
   uint32_t patternLength;
   const wchar_t *patternText = pattern->getValueAsString(&patternLength);
   pcre2_code *code = static_cast<pcre2_code *>(m_regexCache.find(patternText, patternLength, ignoreCase));
   if (code == nullptr)
   {
      code = CompilePattern(patternText, patternLength, ignoreCase);
      if (code == nullptr)
      {
         error(OVSL_ERR_REGEXP_ERROR);
         return nullptr;
      }
      // From here the cache owns the code, so no path below frees it.
      m_regexCache.store(patternText, patternLength, ignoreCase, code);
   }
   // The size counts offset pairs and the whole match takes the first, which leaves room for "$0"
   // to "$63".
   std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(pcre2_match_data_create(MAX_CAPTURES, nullptr),
                                                                                 pcre2_match_data_free);
   if (matchData == nullptr)
      throw std::bad_alloc();
   uint32_t length;
   const wchar_t *text = subject->getValueAsString(&length);
   int groups = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text), length, 0, 0, matchData.get(), BoundedRegexMatchContext32());
   if (groups == PCRE2_ERROR_NOMATCH)
      return createValue(false);
   if (groups == PCRE2_ERROR_NOMEMORY)
      throw std::bad_alloc();
   // The engine gave up (match or depth limit): whether the text matches
   // is unknown, and "no match" would be a wrong answer.
   if (groups < 0)
   {
      error(OVSL_ERR_REGEXP_MATCH_LIMIT);
      return nullptr;
   }
   // Zero means more groups matched than there are pairs; all 64 pairs are filled then.
   if (groups == 0)
      groups = MAX_CAPTURES;
   PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(matchData.get());
   OVSL_Value *result = createValue(new OVSL_Array(this));
   OVSL_Array *array = result->getValueAsArray();
   for (int i = 0; i < groups; i++)
   {
      // The count reaches to the highest group that took part, so lower ones may be unset:
      // "(a)|(b)" on "b" gives 3, with group 1 unset and group 2 "b".
      bool matched = (offsets[i * 2] != PCRE2_UNSET);
      // Offsets count wide characters: "[0-9]+" on "ab12" gives 2 and 4, a text of length 2.
      OVSL_Value *group = matched ? createValue(text + offsets[i * 2], offsets[i * 2 + 1] - offsets[i * 2]) : createValue();
      setGroupVariable(i, matched ? group : nullptr);
      array->set(i, group);
   }
   return result;
}

// A group that took part is stored; one that did not clears an existing
// local and creates none.
void OVSL_VM::setGroupVariable(int group, OVSL_Value *value)
{
   OVSLArgumentName name(group);
   OVSL_Variable *variable = m_locals->find(name.name(), name.hash());
   if (value != nullptr)
   {
      // The same cell also goes into the result array, so the local needs a count of its own.
      value->incRefCount();
      if (variable != nullptr)
         variable->setValue(value);
      else
         m_locals->create(name.name(), name.hash(), value);
   }
   else if (variable != nullptr)
   {
      variable->setValue(createValue());
   }
}

bool OVSL_VM::matchOperation(bool ignoreCase)
{
   if (!hasValues(2))
      return false;
   // The pattern was pushed last and comes off first.
   OVSL_Value *pattern = m_dataStack.pop();
   OVSL_Value *subject = m_dataStack.pop();
   int rc = OVSLCheckMatchOperands(subject, pattern);
   OVSL_Value *result = (rc == OVSL_ERR_SUCCESS) ? matchRegexp(subject, pattern, ignoreCase) : nullptr;
   // Released only now, since the match reads its texts straight from the operands.
   releaseValue(pattern);
   releaseValue(subject);
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
   if (result == nullptr)
      return false;
   m_dataStack.push(result);
   return true;
}
