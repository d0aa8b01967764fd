/*
 * Pins down the syntax ParseEnv accepts: text goes in, and either a map of variables or the first
 * error comes out. Most rules are rows of one table, run one by one through a single parameterised
 * test that compares the map or the error text. Two further tests build their input in code, since
 * they need a chain of thousands of references and values near the size limit. Nothing here
 * touches files or the process environment.
 */
#include "credentials/env_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/status_matchers.h"

namespace velto::credentials {
namespace {

using test_support::ErrorTextIs;
using test_support::IsOk;

// An error text that is not empty makes the row a failure case, and `want` is then not looked at.
struct Case {
  const char* name;
  std::string input;
  EnvVars want;       // when `error` is empty
  std::string error;  // the expected error text
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Some rows turn on a single byte. A quote closes a double-quoted value only if the byte before it
// is no backslash, so "a\\" stays open although its backslashes pair up. Key bytes are judged one
// at a time as Latin-1: the UTF-8 é is C3 A9, where C3 is a letter and A9 is ©, so the error names
// ©. A reference name stops at the first lower-case letter, so $HOMEdir is HOME, which the file
// does not set, followed by the text dir.
const Case kCases[] = {
    // Statements, comments and unquoted values.
    {"Empty", "", {}, ""},
    {"OnlyCommentsAndBlankLines", "# a\n\n   # b\n\t\n# c", {}, ""},
    {"CommentAfterBlankIsDropped", "K=value # note", {{"K", "value"}}, ""},
    {"HashWithoutBlankBeforeItIsText", "K=value#note", {{"K", "value#note"}}, ""},
    {"HashFirstInValueIsText", "K= #note", {{"K", "#note"}}, ""},
    {"OnlyTheLastCommentIsDropped", "K=a # b # c", {{"K", "a # b"}}, ""},
    {"UnquotedBlanksTrimmed", "K= \t x y \t\nL=", {{"K", "x y"}, {"L", ""}}, ""},
    {"UnquotedKeepsBackslashes", R"(K=a\nb\\c)", {{"K", R"(a\nb\\c)"}}, ""},
    {"LaterStatementReplaces", "K=1\nK=2", {{"K", "2"}}, ""},
    {"UnicodeWhiteSpaceBetweenStatements",
     "A=1\n\xE2\x80\xA8\xE3\x80\x80 B=2",
     {{"A", "1"}, {"B", "2"}},
     ""},

    // Double quotes and their two escape passes.
    {"DoubleQuotedSpansLines", "K=\"one\ntwo\"\nL=x", {{"K", "one\ntwo"}, {"L", "x"}}, ""},
    {"BackslashNIsLineFeed", R"(K="a\nb\rc")", {{"K", "a\nb\rc"}}, ""},
    {"DoubledBackslash", R"(K="x\\y")", {{"K", R"(x\y)"}}, ""},
    {"DoubledBackslashThenN", R"(K="\\n")", {{"K", R"(\n)"}}, ""},
    {"EscapedQuote", R"(K="say \"hi\"")", {{"K", R"(say "hi")"}}, ""},
    {"OtherPairsLoseTheBackslash", R"(K="\t\q")", {{"K", "tq"}}, ""},
    {"BackslashBeforeLineFeed", "K=\"a\\\nb\"", {{"K", "a\nb"}}, ""},
    {"EscapedDollarIsLiteral",
     R"(A=1
K="\$A $A")",
     {{"A", "1"}, {"K", "$A 1"}},
     ""},
    {"QuoteAfterTwoBackslashesDoesNotClose", R"(K="a\\"b")", {{"K", R"(a\"b)"}}, ""},
    {"QuoteAfterTwoBackslashesUnterminated", R"(K="a\\")", {}, "unterminated quoted value"},

    // Single quotes.
    {"SingleQuotedVerbatim",
     R"(A=1
K='$A \n \' "x"')",
     {{"A", "1"}, {"K", R"($A \n \' "x")"}},
     ""},
    {"SingleQuotedSpansLines", "K='a\nb'", {{"K", "a\nb"}}, ""},

    // References.
    {"References",
     R"(A=1
B=$A|${A}|${A|$A}|$A$A
C=\$A|$HOMEdir|$home|$|${}|$(A)|\$(A)
D="$MISSING|$PATH|$LATER"
LATER=x)",
     {{"A", "1"},
      {"B", "1|1|1|1|11"},
      {"C", "$A|dir|$home|$|${}|(A)|$(A)"},
      {"D", "||"},
      {"LATER", "x"}},
     ""},
    {"ReferenceSeesLatestEarlierValue",
     "A=1\nB=$A\nA=2\nC=$A",
     {{"A", "2"}, {"B", "1"}, {"C", "2"}},
     ""},
    {"ReplacementIsNotScannedAgain",
     "A=$B\nB='$A'\nC=$B",
     {{"A", ""}, {"B", "$A"}, {"C", "$A"}},
     ""},

    // export and separators.
    {"ExportDropped", "export A=v\nexport\t B:v", {{"A", "v"}, {"B", "v"}}, ""},
    {"ExportWithoutBlankIsKey", "exportC=v\nexport=w", {{"exportC", "v"}, {"export", "w"}}, ""},
    {"ExportAloneAtEnd", "A=1\nexport", {{"A", "1"}}, ""},
    {"ExportThenLineFeed", "export\nA=1", {}, R"(unexpected character "\n" in variable name)"},
    {"ExportAndBlanksAtEnd", "A=1\nexport \t", {}, "zero length string"},
    {"Separators",
     "A=v\nB = v\nC: v\nD :v\nE=b:c\nF:b=c",
     {{"A", "v"}, {"B", "v"}, {"C", "v"}, {"D", "v"}, {"E", "b:c"}, {"F", "b=c"}},
     ""},
    {"BlanksInsideKeyStay", "MY KEY \t= v", {{"MY KEY", "v"}}, ""},
    {"TrailingWhiteSpaceCharacterOfKeyRemoved", "K\xC2\xA0= v", {{"K", "v"}}, ""},

    // Line ends.
    {"CrLfLikeLf",
     "A=1\r\nB=\"x\r\ny\"\r\nC='p\r\nq'\r\n",
     {{"A", "1"}, {"B", "x\ny"}, {"C", "p\nq"}},
     ""},
    {"LoneCrEndsUnquotedValue", "A=1\rB=2", {{"A", "1"}, {"B", "2"}}, ""},
    {"LoneCrKeptInQuotes", "A=\"x\ry\"", {{"A", "x\ry"}}, ""},
    {"LineWithoutSeparator",
     "A=1\nNOVALUE\nB=2",
     {},
     R"(unexpected character "\n" in variable name)"},
    {"LastLineOfKeyBytesOnly", "A=1\nNO VALUE", {{"A", "1"}}, ""},
    {"NothingBeforeSeparator", "=x\n : y\nA=1", {{"A", "1"}}, ""},

    // Key bytes.
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "A=1",
     {},
     "unexpected character \"\xC2\xBB\" in variable name"},
    {"Latin1KeyBytes", "\xC9T\xC9.2_\xB2=1", {{"\xC9T\xC9.2_\xB2", "1"}}, ""},
    {"MultiByteLetterRefused",
     "CAF\xC3\xA9=1",
     {},
     "unexpected character \"\xC2\xA9\" in variable name"},
    {"PunctuationInKey", "A-B=1", {}, R"(unexpected character "-" in variable name)"},
    {"QuoteInKey", "A\"B=1", {}, R"(unexpected character "\"" in variable name)"},
    {"C1ByteInKey", "A\x80=1", {}, R"(unexpected character "\u0080" in variable name)"},

    // Quoted assignments sharing a line.
    {"QuotedThenMoreOnTheLine", R"(A="x" B='y' C=z # c)", {{"A", "x"}, {"B", "y"}, {"C", "z"}}, ""},
    {"QuotedThenComment", "A=\"x\"#c\nB=1", {{"A", "x"}, {"B", "1"}}, ""},
    {"QuotedThenBadText", "A=\"x\"-", {}, R"(unexpected character "-" in variable name)"},

    // Unterminated quotes.
    {"UnterminatedDouble", "A=\"abc\nB=1", {}, "unterminated quoted value"},
    {"UnterminatedSingle", "A='abc", {}, "unterminated quoted value"},
    {"UnterminatedAfterEscapedQuote", R"(A="abc\")", {}, "unterminated quoted value"},
};

class ParseEnvTest : public testing::TestWithParam<Case> {};

TEST_P(ParseEnvTest, GivesValuesOrTheFirstError) {
  const Case& c = GetParam();
  const auto got = ParseEnv(c.input);
  if (c.error.empty()) {
    // Has to be an ASSERT, because the next line dereferences the result.
    ASSERT_THAT(got, IsOk());
    EXPECT_EQ(*got, c.want);
  } else {
    EXPECT_THAT(got, ErrorTextIs(c.error));
  }
}

// The row's name becomes part of the test's name, so names must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Rules, ParseEnvTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `lines` statements, each a reference to the one before it.
std::string ChainedFile(int lines) {
  std::string text = "V0=x\n";
  for (int i = 1; i < lines; ++i) {
    // For i = 1 this gives V1="$V0" and then a comment. The quotes and the comment make the parser
    // go through its quoted path and its comment path on these lines too.
    text.append("V").append(std::to_string(i)).append("=\"$V").append(std::to_string(i - 1));
    text.append("\" # line\n");
  }
  return text;
}

// How the time grows with the chain's length is measured in bench/ (BM_ParseEnvChain).
TEST(ParseEnvScaleTest, ALongChainResolvesToItsFirstValue) {
  // Numbering starts at V0, so 32,000 statements end at V31999, whose value has been handed on
  // 31,999 times.
  const auto got = ParseEnv(ChainedFile(32'000));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), 32'000u);
  EXPECT_EQ(got->at("V31999"), "x");
}

TEST(ParseEnvScaleTest, ReferencesThatDoubleAValueStopAtALimit) {
  // Each line doubles A: 40 lines would ask for a terabyte.
  std::string text = "A=x\n";
  // Even rounds use the unquoted form and odd rounds the double-quoted one, so both ways of
  // expanding have to respect the limit. After n lines A would be 2^n bytes long, which is 2^20
  // after 20 lines and 2^40 after all 40.
  for (int i = 0; i < 40; ++i) text += i % 2 == 0 ? "A=$A$A\n" : "A=\"${A}${A}\"\n";
  // The error has to come while the value is being built; checking the size afterwards would
  // already have used the memory.
  EXPECT_THAT(ParseEnv(text), ErrorTextIs("expanded value too long"));

  // Just under the limit still reads.
  const auto large = ParseEnv("A=" + std::string((1 << 19) - 1, 'x') + "\nB=$A$A\n");
  ASSERT_TRUE(large);
  // A holds 2^19 - 1 = 524,287 bytes, and twice that is 1,048,574, two bytes short of 2^20.
  EXPECT_EQ(large->at("B").size(), (std::size_t{1} << 20) - 2);
}

}  // namespace
}  // namespace velto::credentials
