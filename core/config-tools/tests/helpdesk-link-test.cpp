// The helpdesk link registry: without a link every wrapper answers 108, a
// link that overrides only its name answers "not implemented" and the URL
// wrapper 111, and a second registration is refused with the line naming
// both links while the first keeps serving.
#include "log-capture.h"

#include <ovcore-config-tools-helpdesk.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// A link whose name is its only override, so every other operation falls to what HelpDeskLink does
// by default. It keeps the pointer and not a copy of the text, so the string must outlive the
// link, as the literals passed below do.
class NamedOnlyLink : public HelpDeskLink
{
 public:
   explicit NamedOnlyLink(const wchar_t *name) : m_name(name) {}
   const wchar_t *getName() override { return m_name; }

 private:
   const wchar_t *m_name;
};

struct Answers
{
   uint32_t open, comment, state, url;
};

// The wrappers run inside a braced list, which C++ evaluates left to right, so the calls happen in
// the order of the fields of Answers. The links here ignore the issue "HD-1"; only the returned
// codes matter.
Answers AskEveryWrapper()
{
   wchar_t reference[MAX_HELPDESK_REF_LEN] = L"";
   bool open = true;
   wchar_t url[260];
   return {CreateHelpdeskIssue(L"node: down", reference), AddHelpdeskIssueComment(L"HD-1", L"text"),
           GetHelpdeskIssueState(L"HD-1", &open), GetHelpdeskIssueUrlFromLink(L"HD-1", url, 260)};
}
} // namespace

TEST(HelpDeskLinkRegistry, OneLinkServesAndItsMissingOperationsAreNotImplemented)
{
   // The registered link belongs to the process, so the first round needs a reset to be sure of
   // finding none.
   ResetHelpDeskLinkForTests();
   Answers none = AskEveryWrapper();
   for (uint32_t answer : {none.open, none.comment, none.state, none.url})
      EXPECT_EQ(answer, static_cast<uint32_t>(RCC_NO_HELPDESK_LINK));
   EXPECT_FALSE(IsServerFlagSet(AF_HELPDESK_LINK_ACTIVE));

   HelpDeskLink generic;
   EXPECT_STREQ(generic.getName(), L"GENERIC");
   EXPECT_FALSE(generic.checkConnection());

   NamedOnlyLink first(L"first-desk"), second(L"second-desk");
   LogCapture log;
   ASSERT_TRUE(RegisterHelpDeskLink(&first));
   EXPECT_TRUE(IsServerFlagSet(AF_HELPDESK_LINK_ACTIVE));
   EXPECT_TRUE(log.contains(L"Helpdesk link \"first-desk\" registered"));
   EXPECT_FALSE(RegisterHelpDeskLink(&second));
   EXPECT_TRUE(log.contains(L"Registration of helpdesk link \"second-desk\" rejected (helpdesk link \"first-desk\" is already registered)"))
       << log.dump();

   Answers named = AskEveryWrapper();
   EXPECT_EQ(named.open, static_cast<uint32_t>(RCC_NOT_IMPLEMENTED));
   EXPECT_EQ(named.comment, static_cast<uint32_t>(RCC_NOT_IMPLEMENTED));
   EXPECT_EQ(named.state, static_cast<uint32_t>(RCC_NOT_IMPLEMENTED));
   EXPECT_EQ(named.url, static_cast<uint32_t>(RCC_HELPDESK_LINK_INTERNAL_ERROR));
   // The plain numbers are checked beside the names, so renumbering either constant fails here.
   EXPECT_EQ(RCC_NOT_IMPLEMENTED, 28);
   EXPECT_EQ(RCC_HELPDESK_LINK_INTERNAL_ERROR, 111);
   // Both links are local objects registered by address. The registry has to let go of the first
   // before the test returns and destroys it, and the flag falls with it.
   ResetHelpDeskLinkForTests();
   EXPECT_FALSE(IsServerFlagSet(AF_HELPDESK_LINK_ACTIVE));
}
