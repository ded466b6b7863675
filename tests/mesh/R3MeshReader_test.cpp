// The readers' number conversions against the C library's: every value bit for bit and every
// stopping place the same, so that no file reads differently for being read faster.
#include "mesh/R3MeshReader.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using mesh_reader::LineReader;
using mesh_reader::NextTokenLong;
using mesh_reader::ParseDouble;

void ExpectAsStrtod(const std::string& text) {
  char* strtod_end;
  double expected = strtod(text.c_str(), &strtod_end);
  const char* end;
  double got = ParseDouble(text.c_str(), &end);
  EXPECT_EQ(memcmp(&got, &expected, sizeof(double)), 0)
      << "\"" << text << "\": " << got << " instead of " << expected;
  EXPECT_EQ(end - text.c_str(), strtod_end - text.c_str()) << "\"" << text << "\"";
}

TEST(R3MeshReader, DoublesReadAsStrtodReadsThem) {
  const char* cases[] = {
      // Plain forms, and where they stop.
      "0", "-0", "1.5", "-.5", ".5", "5.", "1e5", "1E-5", "1.5e+3", "  \t\n 42", "7x", "1.5,2",
      "3\r", "1e", "1e+", "1.5e-", "1..5", "--1", "-", ".", "", "e5", "0.000001", "123456789012",
      // Rounding: halfway cases, long mantissas, the ends of the range.
      "9007199254740993", "9007199254740993.0000000000000000001", "0.1", "0.3",
      "3.14159265358979323846264338327950288419716939937510", "2.2250738585072011e-308",
      "2.2250738585072014e-308", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
      "1.7976931348623157e308", "1.7976931348623159e308", "00000000000000000000001.5",
      "1e0000000000000000000001",
      // Out of range, and the forms only strtod takes.
      "1e400", "-1e400", "1e-400", "1e-2147483648", "+1.5", "0x1p3", "-0X1.8P1", "0x", "inf",
      "-Infinity", "nan", "NAN(123)", "+inf"};
  for (const char* text : cases) ExpectAsStrtod(text);
  // Long runs of zeros, before and after the significant digits.
  ExpectAsStrtod("0." + std::string(500, '0') + "15");
  ExpectAsStrtod("-1." + std::string(500, '0') + "e-3");
  ExpectAsStrtod(std::string(500, '0') + "7.25");

  // Random numbers in the shapes mesh files hold them, with what may follow them.
  std::mt19937 random(5);
  const char* tails[] = {"", " ", "\t1", "\r\n", "e", "e-", "E+3x", ",", "/2"};
  for (int i = 0; i < 100000; i++) {
    std::string text = random() % 2 ? "-" : "";
    int ndigits = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 25 : 9));
    int dot = static_cast<int>(random() % (ndigits + 2));
    for (int k = 0; k < ndigits; k++) {
      if (k == dot) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 3 == 0)
      text += (random() % 2 ? "e-" : "E") + std::to_string(random() % (random() % 2 ? 400 : 30));
    text += tails[random() % (sizeof(tails) / sizeof(tails[0]))];
    ExpectAsStrtod(text);
  }
}

// Tokens are what lies between blanks and tabs; each converts as strtol converts it alone.
TEST(R3MeshReader, TokensConvertAsStrtolConvertsThemAlone) {
  struct Case {
    const char* line;
    std::vector<long> values;
  };
  const Case cases[] = {
      {"3 0 1 2", {3, 0, 1, 2}},
      {" \t 4\t\t5  6 ", {4, 5, 6}},
      {"-7 +8 x9 10x", {-7, 8, 0, 10}},
      // White space that is no separator starts a token; strtol skips it inside the token.
      {"\r5 \v6 \r \f", {5, 6, 0, 0}},
      {"99999999999999999999 -99999999999999999999", {LONG_MAX, LONG_MIN}},
      {"123456789012345678 1234567890123456789 007",
       {123456789012345678L, 1234567890123456789L, 7}},
      {"- + 1-2", {0, 0, 1}},
      {"", {}},
      {" \t ", {}},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    char* p = &line[0];
    std::vector<long> got;
    long value;
    while (NextTokenLong(&p, &value)) got.push_back(value);
    EXPECT_EQ(got, c.values) << "\"" << c.line << "\"";
    EXPECT_EQ(*p, '\0') << "\"" << c.line << "\"";
  }
}

// Lines of every length, one far longer than the piece the reader takes at a time, others
// that straddle the pieces, an empty one, a carriage return kept, and a last line without
// its line end: every line comes back whole and in order.
TEST(R3MeshReader, LinesComeBackWholeAcrossThePiecesOfTheFile) {
  std::mt19937 random(3);
  std::vector<std::string> lines;
  size_t total = 0;
  while (total < (size_t(5) << 20)) {
    size_t n = random() % 200;
    if (lines.size() == 1000) n = size_t(5) << 19;  // 2.5 MiB
    if (lines.size() == 1001) n = 0;
    std::string line(n, 'x');
    for (char& c : line) c = static_cast<char>('a' + random() % 26);
    if (lines.size() == 1002) line += '\r';
    total += line.size() + 1;
    lines.push_back(line);
  }
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  text.pop_back();
  std::string path = TempPath("lines.txt");
  WriteBytes(path, text);
  FILE* fp = fopen(path.c_str(), "r");
  ASSERT_NE(fp, nullptr);
  LineReader reader(fp, path.c_str());
  EXPECT_EQ(reader.FileSize(), text.size());
  size_t k = 0;
  char* end;
  while (char* line = reader.Next(&end)) {
    ASSERT_LT(k, lines.size());
    ASSERT_EQ(std::string(line, end), lines[k]) << "line " << k;
    EXPECT_EQ(*end, '\0');
    k++;
  }
  EXPECT_EQ(k, lines.size());
  EXPECT_FALSE(reader.Failed());
  remove(path.c_str());
}

}  // namespace
