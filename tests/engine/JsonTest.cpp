/*
 * Checks the way from JSON text to C++ records and back. Parse turns text into a value or fails
 * with a message that gives line and column; a reader then walks a record's fields, fills in what
 * fits and collects an issue with its path for what doesn't. A syntax error therefore stops
 * everything, while a wrong member costs only itself. Reading and writing both go through the
 * record's Fields template, so a field left out there is neither read nor written.
 */
#include <gtest/gtest.h>

#include "engine/Json.hpp"

namespace json = engine::json;

namespace {

struct Inner {
  int a = 0;
  template <class V>
  void Fields(V& v) {
    v("a", a);
  }
};

// The numeric fields differ in width on purpose, because the range checks depend on the field's
// type and not on the JSON number.
struct Row {
  std::int32_t id = 0;
  std::string name;
  bool flag = false;
  float ratio = 0;
  std::int64_t big = 0;
  std::vector<std::vector<int>> grid;
  Inner inner;
  template <class V>
  void Fields(V& v) {
    // The order of these calls is the order of the members in written JSON.
    v("id", id);
    v("name", name);
    v("flag", flag);
    v("ratio", ratio);
    v("big", big);
    v("grid", grid);
    v("inner", inner);
  }
};

TEST(JsonRecords, ReadIgnoresCaseMissingAndUnknownMembers) {
  auto v = json::Parse(R"({"ID": 7, "Name": "邮件", "extra": [1], "GRID": [[1,0],[0,1]],
                           "inner": {"A": 3}, "big": 5000000000})");
  ASSERT_TRUE(v);
  Row r;
  std::vector<json::Issue> issues;
  json::Reader reader(*v, "", &issues);
  r.Fields(reader);
  EXPECT_TRUE(issues.empty());
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.name, "邮件");
  EXPECT_EQ(r.grid, (std::vector<std::vector<int>>{{1, 0}, {0, 1}}));
  EXPECT_EQ(r.inner.a, 3);
  // Beyond 32 bits, so it would be damaged if it passed through an int on the way.
  EXPECT_EQ(r.big, 5000000000);
  EXPECT_FALSE(r.flag);
  // An absent member leaves the field's default in place, and IsMissing is how a caller tells that
  // from a false that was written out.
  EXPECT_TRUE(reader.IsMissing("flag"));
  EXPECT_TRUE(reader.IsMissing("ratio"));
  EXPECT_FALSE(reader.IsMissing("name"));
}

TEST(JsonRecords, WrongTypesAreReportedWithTheirPlace) {
  auto v = json::Parse(R"([{"id": "x"}, {"id": 1.5, "grid": [[1], "row"]}, {"id": 3000000000}])");
  ASSERT_TRUE(v);
  std::vector<json::Issue> issues;
  auto rows = json::ReadRecordList<Row>(*v, &issues);
  // A row with faults stays in the list, so the indices still match those in the file.
  EXPECT_EQ(rows.size(), 3u);
  ASSERT_EQ(issues.size(), 4u);
  EXPECT_EQ(issues[0].where, "[0].id");
  EXPECT_EQ(issues[1].where, "[1].id");
  // The fault is inside an array, so the path goes on to the element: the second entry of grid is
  // text where a list of numbers is needed.
  EXPECT_EQ(issues[2].where, "[1].grid[1]");
  EXPECT_EQ(issues[3].where, "[2].id");
  EXPECT_EQ(issues[3].what, "number out of range");
}

// Numbers that do not fit their field are refused, never converted (a double beyond an
// integer's range is undefined to convert).
struct NumberCase {
  const char* text;
  const char* where;  // "" when the number is taken
  const char* what;
};

class JsonNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumbers, OnlyNumbersThatFitTheFieldAreTaken) {
  const auto& c = GetParam();
  auto v = json::Parse(c.text);
  ASSERT_TRUE(v) << c.text;
  Row r;
  std::vector<json::Issue> issues;
  json::ReadRecord(*v, r, &issues);
  // An empty place means that the number must be accepted without any issue.
  if (*c.where == '\0') {
    EXPECT_TRUE(issues.empty()) << c.text << ": " << (issues.empty() ? "" : issues[0].what);
    return;
  }
  ASSERT_EQ(issues.size(), 1u) << c.text;
  EXPECT_EQ(issues[0].where, c.where);
  EXPECT_EQ(issues[0].what, c.what);
}

// The edges matter most here. 2147483648.0 is one more than a 32-bit integer holds, while its
// negative is exactly the lowest value and is taken. 9223372036854775807.0 can't be held exactly
// by a double and rounds up to 2^63, one too many for 64 bits. A fraction of zero, as in 2.0,
// still counts as whole, and 3e38 lies just below the largest float.
INSTANTIATE_TEST_SUITE_P(
    FloatsIntoFields, JsonNumbers,
    ::testing::Values(NumberCase{R"({"id": 2.0, "big": -9.2e18, "ratio": 3e38})", "", ""},
                      NumberCase{R"({"id": 1e30})", "id", "number out of range"},
                      NumberCase{R"({"id": -1e30})", "id", "number out of range"},
                      NumberCase{R"({"id": 2147483648.0})", "id", "number out of range"},
                      NumberCase{R"({"id": -2147483648.0})", "", ""},
                      NumberCase{R"({"big": 9223372036854775807.0})", "big", "number out of range"},
                      NumberCase{R"({"id": 0.5})", "id", "expected a whole number"},
                      NumberCase{R"({"ratio": 1e39})", "ratio", "number out of range"}));

TEST(JsonRecords, WritesCompactInDeclarationOrderWithTextAsItself) {
  Row r;
  r.id = 2;
  r.name = "金币";
  // One half is exact in binary, so the float is written without a tail of digits.
  r.ratio = 0.5f;
  r.grid = {{1}};
  EXPECT_EQ(json::ToJson(r),
            R"({"id":2,"name":"金币","flag":false,"ratio":0.5,"big":0,"grid":[[1]],"inner":{"a":0}})");
}

TEST(JsonRecords, ParseErrorsNameLineAndColumn) {
  struct Case {
    std::string text;
    const char* error;  // how the message starts
  } cases[] = {
      {"{\n  \"a\": 1,\n  oops\n}", "line 3, column 3"},
      // nlohmann reports a number beyond a double with another exception, and no place
      {"{\"a\": [1,\n 1e400]}", "line 2, column 2: number overflow parsing '1e400'"},
      {std::string(300, '[') + std::string(300, ']'),
       "line 1, column 257: nested deeper than 256 levels"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(json::Parse(c.text, &error));
    // True only if the message begins with the expected text; what follows is left open.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // The deepest nesting that is still allowed: 256 levels pass, and the 257th bracket above is
  // refused at its own column.
  EXPECT_TRUE(json::Parse(std::string(256, '[') + std::string(256, ']')));
}

TEST(JsonRecords, AParseErrorAboutBrokenBytesIsItselfCleanText) {
  std::string error;
  // The byte FF can't occur in UTF-8, and a raw tab isn't allowed inside a JSON string. The
  // message quotes the text around the fault, so both must be escaped there before it can be
  // logged.
  EXPECT_FALSE(json::Parse("{\"a\": \"名\xff\tx\"}", &error));
  EXPECT_EQ(error.rfind("line 1, column ", 0), 0u) << error;
  EXPECT_NE(error.find("\\xFF"), std::string::npos) << error;
  EXPECT_EQ(error.find('\xff'), std::string::npos) << "no raw broken byte";
  EXPECT_EQ(error.find('\t'), std::string::npos) << "no raw control character";
  EXPECT_NE(error.find("名"), std::string::npos) << "well-formed text stays as itself: " << error;
}

}  // namespace
