// Comments are kept twice: as entered (their source, which may hold text
// macros) and expanded, so that they can be expanded again when what the
// macros name changes.
#include "ovcore-objects-macros.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

static const wchar_t COMMENTS_TAG[] = L"obj.comments";

StringBuffer NetObj::expandComments(const wchar_t *source)
{
   return ExpandText(source, self(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void NetObj::setComments(const wchar_t *text)
{
   StringBuffer expanded = expandComments(text);
   {
      LockGuard guard(m_mutex);
      m_commentsSource = SharedString(text);
      m_comments = SharedString(expanded.cstr());
   }
   setModified(CHANGE_PROPERTIES);
}

void NetObj::expandCommentMacros()
{
   ovlog_debug_tag(COMMENTS_TAG, 8, L"Updating %ls comments", name);
   SharedString source = getCommentsSource();
   if (source.isEmpty())
      return;
   StringBuffer expanded = expandComments(source.cstr());
   {
      LockGuard guard(m_mutex);
      m_comments = SharedString(expanded.cstr());
   }
   setModified(CHANGE_PROPERTIES);
}

SharedString NetObj::getCommentsSource() const
{
   LockGuard guard(m_mutex);
   return m_commentsSource;
}
