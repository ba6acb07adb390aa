// The value of a data item in every output that shows one, through the
// program: the XML form, the JSON Lines form and the HTML view of dump show
// the same exact text for every number that has one (and the same bytes
// where it has none), and diff's lines show a number as its type reads it,
// a real by its shortest decimal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/suite/SuiteRun.h"
#include "tests/support/RecordFixture.h"

namespace vektest {
namespace {

struct Shown {
  std::string xml, json, html, diff;
};

// num -> the value text (or the bytes) of each item, from each output.
std::map<int, std::string> FromXml(const std::string& text) {
  std::map<int, std::string> values;
  static const std::regex data(
      R"re(<Data Num="(\d+)" Type="[^"]*"(?: Code="\d+")? Value="([^"]*)"( Format="BIN")?/>)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), data);
       it != std::sregex_iterator(); ++it)
    values[std::stoi((*it)[1])] = (*it)[2].str() + ((*it)[3].matched ? " BIN" : "");
  return values;
}

std::map<int, std::string> FromJson(const std::string& text) {
  std::map<int, std::string> values;
  static const std::regex item(
      R"re(\{"num":(\d+),"type":"[^"]*",(?:"code":\d+,)?"(value|hex)":("(?:[^"\\]|\\.)*"|[^,}]+)\})re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), item);
       it != std::sregex_iterator(); ++it)
    values[std::stoi((*it)[1])] = (*it)[3].str() + ((*it)[2] == "hex" ? " BIN" : "");
  return values;
}

std::vector<std::string> FromHtml(const std::string& text) {
  std::vector<std::string> values;
  static const std::regex li(
      R"re(<li><span class="ty">[^<]*</span> (?:<span class="v">([^<]*)</span>|bytes <span class="x">([^<]*)</span>)</li>)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), li);
       it != std::sregex_iterator(); ++it)
    values.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str() + " BIN");
  return values;
}

TEST(ValueForms, EveryOutputShowsTheValueItsTypeReads) {
  const float inf = std::numeric_limits<float>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    Item item;
    Shown shown;
  } rows[] = {
      {CharItem("abc"), {"abc", "\"abc\"", "abc", "CHAR: abc"}},
      {ShortItem(-32768), {"-32768", "-32768", "-32768", "SHORT: -32768"}},
      {UShortItem(65535), {"65535", "65535", "65535", "USHORT: 65535"}},
      {IntItem(-2147483647 - 1), {"-2147483648", "-2147483648", "-2147483648", "INT: -2147483648"}},
      {UnsignedItem(4294967295u), {"4294967295", "4294967295", "4294967295", "UNSIGNED: 4294967295"}},
      // A FLOAT whose 7 digits do not read back: 9 in the dumps, the
      // shortest in diff.
      {FloatItem(1.0000001f), {"1.00000012", "1.00000012", "1.00000012", "FLOAT: 1.0000001"}},
      {FloatItem(-0.0f), {"-0", "\"-0\"", "-0", "FLOAT: -0"}},
      {DoubleItem(1e15), {"1000000000000000", "1000000000000000", "1000000000000000",
                          "DOUBLE: 1e+15"}},
      {DoubleItem(0.1), {"0.1", "0.1", "0.1", "DOUBLE: 0.1"}},
      // No decimal form: the bytes in the XML and JSON forms, a word in
      // the HTML view and in diff.
      {FloatItem(-inf), {"000080FF BIN", "\"000080FF\" BIN", "-inf", "FLOAT: -inf"}},
      {DoubleItem(nan), {"000000000000F87F BIN", "\"000000000000F87F\" BIN", "nan", "DOUBLE: nan"}},
      // A number of another width keeps its bytes in the dumps; diff reads
      // it as its type does, the missing byte as 0.
      {RawItem(3, std::string("\x0c\x00\x01", 3)),
       {"0C0001 BIN", "\"0C0001\" BIN", "0C0001 BIN", "INT: 65548"}},
      {UCharItem("\x01\xff"), {"01FF BIN", "\"01FF\" BIN", "01FF BIN", "UCHAR: 01FF"}},
      {RawItem(54, "AB"), {"4142 BIN", "\"4142\" BIN", "4142 BIN", "?\?\?(54): 4142"}},
  };
  std::vector<Item> items;
  for (const Row& row : rows) items.push_back(row.item);
  ScratchDir dir;
  RecordBuilder a, b;
  a.Header().Transaction({{"I1", "Win/OK", "Click", items}});
  b.Header().Transaction({{"I1", "Win/OK", "Click", {}}});
  a.WriteTo(dir / "a.rec");
  b.WriteTo(dir / "b.rec");

  const RunResult xml = RunVekrec({"dump", "a.rec"}, dir.path());
  const RunResult json = RunVekrec({"dump", "--json", "a.rec"}, dir.path());
  const RunResult html = RunVekrec({"dump", "--html", "a.rec"}, dir.path());
  const RunResult diff = RunVekrec({"diff", "a.rec", "b.rec"}, dir.path());
  ASSERT_EQ(xml.status, 0) << xml.err;
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_EQ(html.status, 0) << html.err;
  ASSERT_EQ(diff.status, 4) << diff.err;  // they differ
  for (const std::string& line : Lines(json.out)) EXPECT_TRUE(nlohmann::json::accept(line)) << line;

  const auto xml_values = FromXml(xml.out);
  const auto json_values = FromJson(json.out);
  const auto html_values = FromHtml(html.out);
  const std::vector<std::string> diff_lines = Lines(diff.out);
  ASSERT_EQ(xml_values.size(), std::size(rows)) << xml.out;
  ASSERT_EQ(json_values.size(), std::size(rows)) << json.out;
  ASSERT_EQ(html_values.size(), std::size(rows)) << html.out;
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const int num = static_cast<int>(k) + 1;
    SCOPED_TRACE("data " + std::to_string(num));
    const Shown& want = rows[k].shown;
    EXPECT_EQ(xml_values.at(num), want.xml);
    EXPECT_EQ(json_values.at(num), want.json);
    EXPECT_EQ(html_values[k], want.html);
    const std::string line = "~\t1\tI1\tdata " + std::to_string(num) + "\t" + want.diff + "\t-";
    EXPECT_NE(std::find(diff_lines.begin(), diff_lines.end(), line), diff_lines.end())
        << line << "\n" << diff.out;
  }
}

}  // namespace
}  // namespace vektest
