// Text forms written to attack the text build rather than to describe a
// record: a document type that points at a file, external and expanding
// entities, nesting far deeper than the form has, bytes that are not UTF-8,
// a reference to NUL. Each is refused with a located error and status 2,
// nothing is written, and no file that the document names is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestUtil.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A file with a secret, for the documents that try to pull it in.
constexpr char kSecret[] = "the secret behind the entity";

std::string Interaction(const std::string& id) {
  return std::string(kDecl) + "<Record>\n<Source/>\n<Interactions>\n  <Interaction ID=\"" + id +
         "\" Path=\"P\" Event=\"E\"/>\n</Interactions>\n</Record>\n";
}

TEST(HostileXml, RefusedWithoutReadingAnything) {
  vektest::ScratchDir dir;
  vektest::WriteFile(dir / "secret.txt", kSecret);
  const std::string secret = dir / "secret.txt";
  std::string deep = std::string(kDecl) + "<Record><Source/><Interactions>";
  for (int i = 0; i < 100000; ++i) deep += "<Transaction>";
  const struct {
    const char* name;
    std::string text;
    const char* error;  // the message after FILE:LINE:COLUMN:
  } cases[] = {
      {"external DTD",
       std::string(kDecl) + "<!DOCTYPE Record SYSTEM \"" + secret + "\">\n<Record/>\n",
       "a DOCTYPE is not accepted"},
      {"external entity",
       std::string(kDecl) + "<!DOCTYPE Record [<!ENTITY x SYSTEM \"" + secret +
           "\">]>\n<Record><Source Vendor=\"&x;\"/></Record>\n",
       "a DOCTYPE is not accepted"},
      {"entity expansion",
       std::string(kDecl) +
           "<!DOCTYPE Record [<!ENTITY a \"aaaaaaaaaa\">"
           "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
           "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
           "<Record><Source Vendor=\"&c;\"/></Record>\n",
       "a DOCTYPE is not accepted"},
      {"entity without a DOCTYPE", Interaction("&x;"), "undefined entity"},
      {"deep nesting", deep, "<Transaction> is not allowed in <Transaction>"},
      {"bad UTF-8", Interaction("I\xFF"), "not well-formed (invalid token)"},
      {"cut UTF-8", Interaction("I\xC3"), "not well-formed (invalid token)"},
      {"NUL reference", Interaction("&#0;"), "reference to invalid character number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vektest::WriteFile(dir / "in.xml", c.text);
    const vektest::RunResult r =
        vektest::RunVekrec({"build", "in.xml", "out.rec"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("vekrec build: in.xml:", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kSecret), std::string::npos);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(vektest::ListDir(dir.path()), (std::vector<std::string>{"in.xml", "secret.txt"}));
  }
}

}  // namespace
