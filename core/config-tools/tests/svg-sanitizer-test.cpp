// The SVG sanitizer against a corpus of hostile images: each sanitized file
// passes xmllint, renders with rsvg-convert and holds nothing active by an
// lxml scan (svg-active-scan.py); files that are no SVG document are
// refused and keep their bytes.
#include <ovcore-config-tools-svg.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
class SvgFile
{
 public:
   SvgFile(const std::string &name, const std::string &content)
       : m_path("/tmp/svg-sanitizer-" + std::to_string(getpid()) + "-" + name + ".svg")
   {
      std::ofstream(m_path, std::ios::binary) << content;
   }
   ~SvgFile() { unlink(m_path.c_str()); }
   const std::string &path() const { return m_path; }
   std::wstring widePath() const { return std::wstring(m_path.begin(), m_path.end()); }
   std::string content() const
   {
      std::ifstream in(m_path, std::ios::binary);
      std::stringstream buffer;
      buffer << in.rdbuf();
      return buffer.str();
   }

 private:
   std::string m_path;
};

int Quietly(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str());
}

const char *const SVG_OPEN = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10")SVG";
} // namespace

TEST(SvgSanitizer, HostileImagesComeOutValidDrawableAndInert)
{
   struct Case
   {
      const char *name;
      std::string content;
      const char *kept; // a text that must survive, or null
   } cases[] = {
       {"script", std::string(SVG_OPEN) + R"SVG(><script>alert(1)</script><rect width="5" height="5"/></svg>)SVG", "<rect"},
       {"foreign", std::string(SVG_OPEN) + R"SVG(><foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject><g><a href="http://x"><circle r="2"/></a><unknown/></g></svg>)SVG", "<g"},
       {"handlers", std::string(SVG_OPEN) + R"SVG( onload="alert(1)" onClick="alert(2)" ONLOAD="alert(3)" on="kept"><rect onmouseover="x" width="1" height="1"/></svg>)SVG", "on=\"kept\""},
       {"links", std::string(SVG_OPEN) + R"SVG( xmlns:x="http://www.w3.org/1999/xlink"><defs><rect id="r" width="1" height="1"/></defs><use xlink:href="#r"/><use x:href="http://evil/x.svg#r"/><image href="https://evil/p.png" width="1" height="1"/><image href="data:image/png;base64,iVBORw0KGgo=" width="1" height="1"/></svg>)SVG", "#r"},
       {"imports", std::string(SVG_OPEN) + R"SVG(><style>@IMPORT url(http://evil/x.css);</style><style>rect { fill: red; }</style><style><![CDATA[rect {}]]>@import "x";</style><rect width="1" height="1"/></svg>)SVG", "fill: red"},
       {"urls", std::string(SVG_OPEN) + R"SVG(><style>rect { fill: url(http://evil/p#g); }</style><style>rect { fill: url(#grad); }</style><rect style="background: url('https://evil/x.png')" width="1" height="1"/><rect style="fill: url(#grad)" width="2" height="2"/></svg>)SVG", "url(#grad)"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      SvgFile file(c.name, c.content);
      ASSERT_TRUE(SanitizeSVGFile(file.widePath().c_str()));
      std::string output = file.content();
      EXPECT_EQ(Quietly("xmllint --noout " + file.path()), 0) << output;
      std::string png = file.path() + ".png";
      EXPECT_EQ(Quietly("rsvg-convert -o " + png + " " + file.path()), 0) << output;
      unlink(png.c_str());
      EXPECT_EQ(system(("/usr/bin/python3 " SVG_ACTIVE_SCAN " " + file.path()).c_str()), 0) << output;
      if (c.kept != nullptr)
         EXPECT_NE(output.find(c.kept), std::string::npos) << output;
   }
}

TEST(SvgSanitizer, AFileThatIsNoSvgDocumentIsRefusedAndKeepsItsBytes)
{
   const char *documents[] = {"<svg><rect></svg>", "<html><body onload=\"x\"/></html>", "not xml at all", ""};
   for (const char *document : documents)
   {
      SvgFile file("refused", document);
      EXPECT_FALSE(SanitizeSVGFile(file.widePath().c_str())) << document;
      EXPECT_EQ(file.content(), document);
   }
   EXPECT_FALSE(SanitizeSVGFile(L"/tmp/svg-sanitizer-no-such-file.svg"));
}
