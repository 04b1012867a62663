// The script functions about the server's own node and the poll a script
// runs in: the node's identifier, the markdown mark of comments, and lines
// a script writes to the output of the poll that runs it.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects.h"
#include "ovcore-script-env-functions.h"

#include <ovlog.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <cwchar>

namespace
{
// A comment in markdown opens with "{", DEL, "}".
constexpr wchar_t MARKDOWN_MARK[] = L"{\x7F}";
} // namespace

int F_GetServerNodeId(int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(g_dwMgmtNode);
   return OVSL_ERR_SUCCESS;
}

// Null reads as an empty text, so it is no comment in markdown.
int F_IsMarkdownComment(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isNull() && !argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const wchar_t *text = argv[0]->isNull() ? L"" : argv[0]->getValueAsCString();
   *result = vm->createValue(wcsncmp(text, MARKDOWN_MARK, 3) == 0);
   return OVSL_ERR_SUCCESS;
}

// The object the server ran the script for during a poll is the VM's user data; outside a
// poll there is none and the line goes nowhere.
int F_PollerTrace(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   auto object = static_cast<NetObj *>(vm->getUserData());
   if (object != nullptr)
   {
      const wchar_t *text = argv[0]->getValueAsCString();
      object->sendPollerMsg(L"%ls\r\n", text);
      ovlog_debug_tag(L"ovsl.pollertrace", 4, L"%ls", text);
   }
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}
