// Run-time errors: the standard texts, how an error is recorded and how
// callers read it back.
#include <ovsl-vm.h>
#include <new>
#include <jansson.h>
#include <ovunicode.h>

// Entry n is the text of error code n.
static const wchar_t *s_errorTexts[] = {
   L"Unknown error code",
   L"Data stack underflow",
   L"Control stack underflow",
   L"Assertion failed",
   L"Bad arithmetic conversion",
   L"Invalid operation with NULL value",
   L"Internal error",
   L"main() function not presented",
   L"Control stack overflow",
   L"Divide by zero",
   L"Invalid operation with real numbers",
   L"Function not found",
   L"Invalid number of function's arguments",
   L"Cannot do automatic type cast",
   L"Function or operation argument is not an object",
   L"Unknown object's attribute",
   L"Requested module not found or cannot be loaded",
   L"Argument is not of string type and cannot be converted to string",
   L"Invalid regular expression",
   L"Function or operation argument is not a whole number",
   L"Invalid operation on object",
   L"Bad (or incompatible) object class",
   L"Variable already exist",
   L"Array index is not an integer",
   L"Attempt to use array element access operation on non-array",
   L"Cannot assign to a variable that is constant",
   L"Named parameter required",
   L"Function or operation argument is not an iterator",
   L"Statistical data for given instance is not collected yet",
   L"Requested statistical parameter does not exist",
   L"Unknown object's method",
   L"Constant not defined",
   L"Execution aborted",
   L"Attempt to use hash map element access operation on non hash map",
   L"Function or operation argument is not a container",
   L"Hash map key is not a string",
   L"Selector not found",
   L"Object constructor not found",
   L"Invalid number of object constructor's arguments",
   L"Too many nested function calls",
   L"Too many nested OVSL VMs",
   L"Cannot create iterator on non-iterable value",
   L"Regular expression match limit reached",
   L"Array index out of range",
   L"Value nested too deeply to convert to JSON",
   L"Formatted time text too long",
};

// A code added without its text, or a text without its code, stops the build here. The extra one
// is entry 0, which answers for codes outside the table.
static_assert(sizeof(s_errorTexts) / sizeof(s_errorTexts[0]) == OVSL_ERR_LAST + 1, "one text per error code");

// A script can abort with an integer of its own choice, so a code outside 1 to OVSL_ERR_LAST gets
// entry 0 instead of indexing past the table.
const wchar_t *OVSLGetErrorMessage(int code)
{
   return (code >= 1 && code <= OVSL_ERR_LAST) ? s_errorTexts[code] : s_errorTexts[0];
}

// Gives the index of the first module whose code range holds the address, or -1 when the address
// belongs to no module.
static int FindModule(const StructArray<OVSL_Module> &modules, int32_t address)
{
   for (int i = 0; i < modules.size(); i++)
   {
      const OVSL_Module *module = modules.get(i);
      // The first test keeps the unsigned difference from wrapping, and comparing a difference
      // avoids an overflow in start plus length. The end is exclusive: with start 100 and length
      // 20, address 119 matches and 120 does not.
      if (static_cast<uint32_t>(address) >= module->codeStart && static_cast<uint32_t>(address) - module->codeStart < module->codeLength)
         return i;
   }
   return -1;
}

// Recording an error must not fail: it is how a run that exhausted the heap
// ends.
static wchar_t *CopyErrorText(const wchar_t *text)
{
   try
   {
      return MemCopyStringW(text);
   }
   catch (const std::bad_alloc &)
   {
      // The error then has no text, but its code, line and module stay recorded, and getErrorJson
      // reports the message as null.
      return nullptr;
   }
}

// Line and module are both worked out from m_cp, so they have to be settled before it is reset at
// the end. A line given by the caller replaces only the line; the module still comes from the
// current instruction.
void OVSL_VM::error(int code, int line, const wchar_t *text)
{
   m_errorCode = code;
   // m_cp is -1 after an earlier error and may also lie past the last instruction; the line then
   // falls back to 0 and the module to -1.
   bool atInstruction = (m_cp >= 0 && m_cp < m_instructions.size());
   if (line == -1)
      m_errorLine = atInstruction ? m_instructions.get(m_cp)->m_sourceLine : 0;
   else
      m_errorLine = line;
   m_errorModule = atInstruction ? FindModule(m_modules, m_cp) : -1;

   // Needs m_errorLine and m_errorModule already set, and m_assertMessage not yet cleared.
   describeError(code, text);
   // The message belongs to the failed assertion alone; a caught one must
   // not show up in a later error.
   setAssertMessage(nullptr);
   m_cp = -1;
}

// Replaces m_errorText. A text from the caller is kept as it is, without code, module or line;
// only a null or empty one makes the method compose the standard message.
void OVSL_VM::describeError(int code, const wchar_t *text)
{
   MemFreeAndNull(m_errorText);
   if (text != nullptr && *text != 0)
   {
      m_errorText = CopyErrorText(text);
   }
   else
   {
      wchar_t modulePart[300] = L"";
      if (m_errorModule != -1)
         swprintf(modulePart, 300, L"module %ls ", m_modules.get(m_errorModule)->name);
      wchar_t buffer[OVSL_MAX_ERROR_TEXT + 1];
      int length;
      // A pending assertion message is added in brackets only to the assertion error itself; under
      // another code it is ignored.
      if (code == OVSL_ERR_ASSERTION_FAILED && m_assertMessage != nullptr && *m_assertMessage != 0)
         length = swprintf(buffer, OVSL_MAX_ERROR_TEXT + 1, L"Error %d in %lsline %d: %ls (%ls)", code, modulePart, m_errorLine,
                           OVSLGetErrorMessage(code), m_assertMessage);
      else
         length = swprintf(buffer, OVSL_MAX_ERROR_TEXT + 1, L"Error %d in %lsline %d: %ls", code, modulePart, m_errorLine,
                           OVSLGetErrorMessage(code));
      // A long assertion message is cut; swprintf then fails and may leave
      // the buffer unterminated.
      if (length < 0)
         buffer[OVSL_MAX_ERROR_TEXT] = 0;
      m_errorText = CopyErrorText(buffer);
   }
}

// Keeps a copy, so the caller's string need not outlive the call. Null just drops the message.
void OVSL_VM::setAssertMessage(const wchar_t *message)
{
   // The old copy is freed before the new text is read, so the argument must not be
   // m_assertMessage itself.
   MemFree(m_assertMessage);
   m_assertMessage = (message != nullptr) ? MemCopyStringW(message) : nullptr;
}

// The name is not a copy: it belongs to the module's entry in m_modules. Null means that the error
// lies in no module.
const wchar_t *OVSL_VM::getErrorModule() const
{
   return (m_errorModule >= 0 && m_errorModule < m_modules.size()) ? m_modules.get(m_errorModule)->name : nullptr;
}

// Builds a new object that the caller has to release. "message" is present even without a text, as
// a JSON null, while "module" is left out when there is none.
json_t *OVSL_VM::getErrorJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "lineNumber", json_integer(m_errorLine));
   json_object_set_new(root, "code", json_integer(m_errorCode));
   if (m_errorText != nullptr)
   {
      char *text = UTF8StringFromWideString(m_errorText);
      json_object_set_new(root, "message", json_string(text));
      // json_string keeps a copy of its own, so the converted text can go at once.
      MemFree(text);
   }
   else
   {
      json_object_set_new(root, "message", json_null());
   }
   const wchar_t *module = getErrorModule();
   if (module != nullptr)
   {
      char *name = UTF8StringFromWideString(module);
      json_object_set_new(root, "module", json_string(name));
      MemFree(name);
   }
   return root;
}
