// What a VM offers native code: storage, the security context with its
// audit records, output, and the listing of its code.
#include <ovsl-vm.h>
#include <ovlog.h>
#include <cstdarg>

// Passes requests on to the storage, security context and environment set for the VM. The security
// context may be null: access is then granted and audit records are dropped. Formatted texts are
// built in a fixed buffer on the stack before they are handed on.
#define DEBUG_TAG_SECURITY L"ovsl.security"

// Texts longer than the buffer are cut: vswprintf then reports failure and
// may leave the buffer unterminated.
static void FormatText(wchar_t *buffer, size_t size, const wchar_t *format, va_list args)
{
   // With a size of 8192 the terminator lands at index 8191, so at most 8191 characters get
   // through.
   if (vswprintf(buffer, size, format, args) < 0)
      buffer[size - 1] = 0;
}

// Grants any request without reading its arguments, the same answer the VM gives when it has no
// context.
bool OVSL_SecurityContext::validateAccess(int32_t subsystem, uint64_t access, const void *object)
{
   return true;
}

uint32_t OVSL_SecurityContext::getUserId()
{
   return 0;
}

void OVSL_SecurityContext::writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                         const wchar_t *newValue, char valueType, const wchar_t *text)
{
}

OVSL_Storage *OVSL_VM::getStorage()
{
   return m_storage;
}

// Null selects the VM's own storage, made at the first such call and kept, so its contents are
// still there after a switch to another storage and back. A storage that is replaced is not
// deleted here.
void OVSL_VM::setStorage(OVSL_Storage *storage)
{
   if (storage == nullptr)
   {
      if (m_localStorage == nullptr)
         m_localStorage = new OVSL_LocalStorage(this);
      storage = m_localStorage;
   }
   m_storage = storage;
}

void OVSL_VM::setSecurityContext(OVSL_SecurityContext *context)
{
   // The VM owns its context and deletes the one it replaces; without this test, setting the same
   // one again would leave a dangling pointer.
   if (context == m_securityContext)
      return;
   delete m_securityContext;
   m_securityContext = context;
}

bool OVSL_VM::validateAccess(int32_t subsystem, uint64_t access, const void *object)
{
   if (m_securityContext == nullptr || m_securityContext->validateAccess(subsystem, access, object))
      return true;
   ovlog_debug_tag(DEBUG_TAG_SECURITY, 7, L"OVSL access validation failed (subsystem=%d requiredAccess=%016llX)", subsystem,
                   static_cast<unsigned long long>(access));
   return false;
}

void OVSL_VM::writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, ...)
{
   // Tested first, so that a VM without a context spends nothing on formatting.
   if (m_securityContext == nullptr)
      return;
   wchar_t text[8192];
   va_list args;
   va_start(args, format);
   FormatText(text, sizeof(text) / sizeof(wchar_t), format, args);
   va_end(args);
   // This record carries no old or new value: null pointers and type 0 take their places.
   m_securityContext->writeAuditLog(subsystem, success, objectId, nullptr, nullptr, 0, text);
}

void OVSL_VM::writeAuditLogWithValues(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                      const wchar_t *newValue, char valueType, const wchar_t *format, ...)
{
   if (m_securityContext == nullptr)
      return;
   wchar_t text[8192];
   va_list args;
   va_start(args, format);
   FormatText(text, sizeof(text) / sizeof(wchar_t), format, args);
   va_end(args);
   m_securityContext->writeAuditLog(subsystem, success, objectId, oldValue, newValue, valueType, text);
}

void OVSL_VM::printf(const wchar_t *format, ...)
{
   wchar_t text[8192];
   va_list args;
   va_start(args, format);
   FormatText(text, sizeof(text) / sizeof(wchar_t), format, args);
   va_end(args);
   m_env->print(text);
}

void OVSL_VM::trace(int level, const wchar_t *text)
{
   m_env->trace(level, text);
}

// Function addresses are instruction indexes in hexadecimal: a function that starts at instruction
// 26 is listed as 001A.
void OVSL_VM::dump(FILE *fp) const
{
   for (int i = 0; i < m_instructions.size(); i++)
      OVSLDumpInstruction(fp, static_cast<uint32_t>(i), *m_instructions.get(i));
   if (m_functions.isEmpty())
      return;
   fputs("\nFunctions:\n", fp);
   for (const OVSL_Function &function : m_functions)
      fprintf(fp, "  %04X %s\n", function.m_addr, function.m_name.value);
}
