// The configuration tree as indented "name = value" lines, secret values masked.
#include "ovconfig.h"

static void PrintEntry(const ConfigEntry &entry, int level, const std::function<void(const wchar_t *)> &output,
                       const std::function<bool(const wchar_t *)> &isSecret)
{
   StringBuffer prefix;
   for (int i = 0; i < level; i++)
      prefix.append(L"   ");
   prefix.append(entry.getName());

   if (entry.getValueCount() == 0)
      output(prefix.cstr());
   bool secret = (isSecret != nullptr) && isSecret(entry.getName());
   for (int i = 0; i < entry.getValueCount(); i++)
   {
      StringBuffer line(prefix);
      line.append(L" = ");
      line.append(secret ? L"********" : entry.getValue(i));
      output(line.cstr());
   }
   for (int i = 0; i < entry.getChildCount(); i++)
      PrintEntry(*entry.getChild(i), level + 1, output, isSecret);
}

void Config::print(const std::function<void(const wchar_t *line)> &output, const std::function<bool(const wchar_t *name)> &isSecret) const
{
   for (int i = 0; i < m_root->getChildCount(); i++)
      PrintEntry(*m_root->getChild(i), 0, output, isSecret);
}
