// The whole message of a source error: "Line N: message", the source line and
// a caret under the last byte the scanner read, naming an invalid byte; and
// where each message and its colour codes go.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "diagnostics.h"
#include "test_util.h"

namespace {

using testing_util::parseMessage;
using namespace std::string_literals;

TEST(ErrorContext, WholeMessages) {
  const std::string long_prose = "intro\n" + std::string(150, 'a') + "\x7f" + std::string(100, 'b') + "\n";
  // Longer than what is read back on each side of the caret.
  const std::string huge_line = std::string(10000, 'x') + "\x7f" + std::string(10000, 'y') + "\n";
  struct Case {
    std::string src;
    std::string message;
  };
  const Case cases[] = {
      {"one\rtwo\n",
       "Line 1: invalid character\n"
       "   1 | one?two\n"
       "     |    ^ byte 0x0D (CR)"},
      {"\n\n\0\n"s,
       "Line 3: invalid character\n"
       "   3 | ?\n"
       "     | ^ byte 0x00 (NUL)"},
      // A NUL where a heading's text begins stops the scanner at once.
      {"# \0x\n"s,
       "Line 1: invalid character\n"
       "   1 | # ?x\n"
       "     |   ^ byte 0x00 (NUL)"},
      {"one\ntwo\x7f\n",
       "Line 2: invalid character\n"
       "   2 | two?\n"
       "     |    ^ byte 0x7F (DEL)"},
      // A byte of a Latin-1 file: "e" with acute accent alone is no UTF-8.
      {"Caf\xe9 au lait\n",
       "Line 1: invalid character\n"
       "   1 | Caf? au lait\n"
       "     |    ^ byte 0xE9"},
      // UTF-8 before the caret takes one column a character.
      {"\xc2\xa1Hola \x7f mundo!\n",
       "Line 1: invalid character\n"
       "   1 | \xc2\xa1Hola ? mundo!\n"
       "     |       ^ byte 0x7F (DEL)"},
      // Not a table (a Latin-1 byte in a cell): the row is text, and the byte is blamed.
      {"![Ages]{\nName|Ag\xe9\n}\n",
       "Line 2: invalid character\n"
       "   2 | Name|Ag?\n"
       "     |        ^ byte 0xE9"},
      // A Windows line end before the error: the CR is no part of the line.
      {"ok\r\nCaf\xe9\r\n",
       "Line 2: invalid character\n"
       "   2 | Caf?\n"
       "     |    ^ byte 0xE9"},
      // An invalid byte where no element may begin is a syntax error; the
      // caret names it all the same. The TAB shows as blanks to column 8.
      {"!--\n\x01" "class: x\n--!\n",
       "Line 2: syntax error, unexpected Error\n"
       "   2 | ?class: x\n"
       "     | ^ byte 0x01 (SOH)"},
      {"![a, b; c](x)\n",
       "Line 1: syntax error, unexpected ;, expecting ] or \",\"\n"
       "   1 | ![a, b; c](x)\n"
       "     |       ^"},
      // At a line's end: the value runs to it.
      {"!--\ncover: fancy {\n}\n--!\n",
       "Line 2: syntax error, unexpected text, expecting default or report\n"
       "   2 | cover: fancy {\n"
       "     |              ^"},
      // A block read again piece by piece: the caret stands where it begins.
      {"!--\n![a](b)\n--!\n",
       "Line 2: syntax error, unexpected figure\n"
       "   2 | ![a](b)\n"
       "     | ^"},
      // A token over several lines: the caret is on the line it ends on.
      {"```bib\nab\x01" "cd\nbib```\n",
       "Line 3: syntax error, unexpected bibContent, expecting bib```\n"
       "   3 | bib```\n"
       "     |   ^"},
      // Code and displays hold any text but control bytes, as running text does.
      {"See @sec:a.\n```python\nprint(\"\\end{lstlisting}\")\nx = 1\x01\n```\n",
       "Line 4: invalid character\n"
       "   4 | x = 1?\n"
       "     |      ^ byte 0x01 (SOH)"},
      {"Text[^n].\n$$\nx\x1b y\n$$\n\n[^n]: note\n",
       "Line 3: invalid character\n"
       "   3 | x? y\n"
       "     |  ^ byte 0x1B (ESC)"},
      {"```\nok\n\x7f\n```\n",
       "Line 3: invalid character\n"
       "   3 | ?\n"
       "     | ^ byte 0x7F (DEL)"},
      // A block left open, or a mark without its note: the line that holds it.
      {"Intro.\n$$\nx = 1\n",
       "Line 2: unbalanced \"$$\": the display has no closing \"$$\"\n"
       "   2 | $$\n"
       "     | ^"},
      {"Intro.\n```python\nprint(1)\n" + std::string(70000, 'x') + "\n",
       "Line 2: unclosed code fence: no line \"```\" closes it\n"
       "   2 | ```python\n"
       "     | ^"},
      {"Intro.\n\nSee[^gone] here.\n\nMore.\n",
       "Line 3: footnote [^gone] has no definition (a line \"[^gone]: text\")\n"
       "   3 | See[^gone] here.\n"
       "     | ^"},
      // At the end of input: past the last byte, on an empty last line.
      {"!--\nclass: x\n",
       "Line 3: syntax error, unexpected EoF\n"
       "   3 |\n"
       "     | ^"},
      {"!--\ncover: default {\nlogo:",
       "Line 3: syntax error, unexpected EoF, expecting imageText\n"
       "   3 | logo:\n"
       "     |      ^"},
      {"",
       "Line 1: syntax error, unexpected EoF\n"
       "   1 |\n"
       "     | ^"},
      // Long lines are cut around the caret.
      {long_prose,
       "Line 2: invalid character\n"
       "   2 | ..." + std::string(33, 'a') + "?" + std::string(32, 'b') + "...\n"
       "     |                                     ^ byte 0x7F (DEL)"},
      {huge_line,
       "Line 1: invalid character\n"
       "   1 | ..." + std::string(33, 'x') + "?" + std::string(32, 'y') + "...\n"
       "     |                                     ^ byte 0x7F (DEL)"},
      {"ab\x7f" + std::string(100, 'y') + "\n",
       "Line 1: invalid character\n"
       "   1 | ab?" + std::string(63, 'y') + "...\n"
       "     |   ^ byte 0x7F (DEL)"},
      {std::string(100, 'y') + "\x7f\n",
       "Line 1: invalid character\n"
       "   1 | ..." + std::string(65, 'y') + "?\n"
       "     |                                                                     ^ byte 0x7F (DEL)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src.substr(0, 40));
    EXPECT_EQ(c.message, parseMessage(c.src));
  }
}

// With --pdf and --watch the first line names the file, the line and the
// caret's column counted in bytes; the context under it stays as it is.
TEST(ErrorContext, FileFormNamesTheCaretsColumn) {
  struct Case {
    std::string src;
    const char* first_line;
  };
  const Case cases[] = {
      {"one\rtwo\n", "d.md:1:4: error: invalid character"},
      // Bytes, not characters: the two bytes of the inverted "!" count twice,
      // a TAB once.
      {"\xc2\xa1Hola \x7f mundo!\n", "d.md:1:8: error: invalid character"},
      {"a\tb\x7f\n", "d.md:1:4: error: invalid character"},
      {"ok\r\nCaf\xe9\r\n", "d.md:2:4: error: invalid character"},
      {"!--\ncover: fancy {\n}\n--!\n",
       "d.md:2:14: error: syntax error, unexpected text, expecting default or report"},
      {"!--\nclass: x\n", "d.md:3:1: error: syntax error, unexpected EoF"},
      {"!--\ncover: default {\nlogo:", "d.md:3:6: error: syntax error, unexpected EoF, expecting imageText"},
      // A fault found on an earlier line: the caret at its start.
      {"```bib\n[ok]: book {\ntitle: T\n}\n[bad key]: book {\ntitle: U\n}\nbib```\n",
       "d.md:5:1: error: a bibliography key cannot hold blanks or \" # % ' ( ) , = { } ~ \\: \"bad key\""},
      // Read back from the middle of a long line, the column is not known.
      {std::string(10000, 'x') + "\x7f\n", "d.md:1: error: invalid character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src.substr(0, 40));
    const std::string plain = parseMessage(c.src);
    Diagnostics::useFileForm("d.md");
    const std::string filed = parseMessage(c.src);
    Diagnostics::useFileForm("");
    const size_t feed = filed.find('\n');
    EXPECT_EQ(c.first_line, filed.substr(0, feed));
    ASSERT_NE(std::string::npos, feed);
    EXPECT_EQ(plain.substr(plain.find('\n')), filed.substr(feed));
  }
}

TEST(ErrorContext, WideLineNumbers) {
  std::string src;
  for (int i = 1; i < 12345; ++i) src += "line\n";
  EXPECT_EQ("Line 12345: invalid character\n"
            "12345 | a?b\n"
            "      |  ^ byte 0x7F (DEL)",
            parseMessage(src + "a\x7f" "b\n"));
}

TEST(ErrorContext, ShownCharacters) {
  using Diagnostics::SourceLine;
  struct Case {
    SourceLine line;
    bool name;
    const char* context;
  };
  const Case cases[] = {
      // A two-byte character is one column; a lone continuation byte, an
      // overlong form, a surrogate, a C1 control and ESC are "?".
      {{"\xc3\xa9t\xc3\xa9", 3, false, false}, true, "\n   7 | \xc3\xa9t\xc3\xa9\n     |   ^ byte 0xC3"},
      {{"a\xa9" "b\xc0\xaf" "c", 5, false, false}, true, "\n   7 | a?b??c\n     |      ^ byte 0x63 ('c')"},
      {{"\xed\xa0\x80z", 3, false, false}, false, "\n   7 | ???z\n     |    ^"},
      {{"\xc2\x9b" "1m\x1b[0m", 2, false, false}, false, "\n   7 | ??1m?[0m\n     |   ^"},
      {{"\xe2\x82\xac \xf0\x9f\x93\x84 x", 9, false, false}, true,
       "\n   7 | \xe2\x82\xac \xf0\x9f\x93\x84 x\n     |     ^ byte 0x78 ('x')"},
      // A TAB takes the columns up to the next multiple of 8.
      {{"ab\tc\t|", 5, false, false}, true, "\n   7 | ab      c       |\n     |                 ^ byte 0x7C ('|')"},
      {{"\t\tx", 1, false, false}, true, "\n   7 |                 x\n     |         ^ byte 0x09 (TAB)"},
      // A caret inside a character points at the character.
      {{"a\xe2\x82\xac", 2, false, false}, false, "\n   7 | a\xe2\x82\xac\n     |  ^"},
      // Parts of a line that were not read back.
      {{"abc", 1, true, true}, false, "\n   7 | ...abc...\n     |     ^"},
      {{" ", 0, false, false}, true, "\n   7 |  \n     | ^ byte 0x20 (space)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.text);
    EXPECT_EQ(c.context, Diagnostics::context(7, c.line, c.name));
  }
}

TEST(ErrorContext, ReadBackLeavesTheStreamAlone) {
  std::istringstream in("first\nsecond line\nthird");
  in.seekg(3);
  Diagnostics::SourceLine line;
  ASSERT_TRUE(Diagnostics::readSourceLine(in, 9, line));
  EXPECT_EQ("second line", line.text);
  EXPECT_EQ(3u, line.column);
  EXPECT_FALSE(line.cut_before || line.cut_after);
  EXPECT_EQ(3, in.tellg());
  ASSERT_TRUE(Diagnostics::readSourceLine(in, 23, line));
  EXPECT_EQ("third", line.text);
  EXPECT_EQ(5u, line.column);
  // Past the end: not this source.
  EXPECT_FALSE(Diagnostics::readSourceLine(in, 99, line));
}

// FORCE_COLOR and NO_COLOR count when set and not empty; FORCE_COLOR wins.
TEST(Colors, OnlyWhereSeen) {
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  struct Case {
    const char* force;
    const char* no;
    bool on_pipe;
    bool on_terminal;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, true}, {nullptr, "1", false, false}, {nullptr, "", false, true},
      {"1", nullptr, true, true},      {"", nullptr, false, true},   {"1", "1", true, true},
      {"0", nullptr, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.force ? c.force : "unset") + " " + (c.no ? c.no : "unset"));
    testing_util::ScopedEnv force("FORCE_COLOR", c.force);
    testing_util::ScopedEnv no("NO_COLOR", c.no);
    EXPECT_EQ(c.on_pipe, Diagnostics::useColor(pipe_fds[1]));
    if (terminal >= 0) {
      EXPECT_EQ(c.on_terminal, Diagnostics::useColor(terminal));
    }
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  if (terminal >= 0) close(terminal);
}

// Each message on its stream; colour codes only in the marked parts, and only
// when forced, as the captures are files.
TEST(Colors, EveryMessageOnItsStream) {
  struct Case {
    std::function<void()> say;
    const char* out;  // as forced
    const char* err;
    bool file_form = false;  // as with --pdf and --watch, the source "d.md"
  };
  const Case cases[] = {
      {[] { Diagnostics::lineWarning(8, "footnote [^x] is defined but never referenced"); },
       "\x1b[1;33mLine 8\x1b[0m: footnote [^x] is defined but never referenced\n", ""},
      {[] { Diagnostics::defaultValueWarning(3, "depth"); },
       "The \x1b[1;33mdepth\x1b[0m parameter will take the default value\n", ""},
      {[] { Diagnostics::sourceError(Diagnostics::lineMessage(3, "invalid character")); }, "",
       "\x1b[1;31mLine 3\x1b[0m: invalid character\n"},
      // The messages of the program itself never take colour.
      {[] { Diagnostics::note("wrote latex/tex/d.tex"); }, "", "folio: wrote latex/tex/d.tex\n"},
      {[] { Diagnostics::error("out of memory"); }, "", "folio: out of memory\n"},
      {[] { Diagnostics::writeError("latex/bib/bibliography.bib", "Permission denied"); }, "",
       "folio: cannot write latex/bib/bibliography.bib: Permission denied\n"},
      {[] {
         Diagnostics::fileMessage("d.md", 7, "image not found: a.png");
         Diagnostics::detail("![A](a.png)");
         Diagnostics::fileMessage("d.md", 0, "Emergency stop.");
       },
       "",
       "d.md:7: \x1b[1;31merror:\x1b[0m image not found: a.png\n  ![A](a.png)\n"
       "d.md: \x1b[1;31merror:\x1b[0m Emergency stop.\n"},
      {[] { Diagnostics::fileMessage("d.md", 5, "bibliography entry [k] is never cited", true); },
       "", "d.md:5: \x1b[1;33mwarning:\x1b[0m bibliography entry [k] is never cited\n"},
      // The file form: warnings leave standard output to the PDF's path.
      {[] { Diagnostics::lineWarning(8, "footnote [^x] is defined but never referenced"); }, "",
       "d.md:8: \x1b[1;33mwarning:\x1b[0m footnote [^x] is defined but never referenced\n", true},
      {[] { Diagnostics::defaultValueWarning(3, "depth"); }, "",
       "d.md:3: \x1b[1;33mwarning:\x1b[0m the depth parameter will take the default value\n", true},
      {[] { Diagnostics::sourceError(Diagnostics::lineMessage(3, "invalid character", 14)); }, "",
       "d.md:3:14: \x1b[1;31merror:\x1b[0m invalid character\n", true},
      {[] { Diagnostics::sourceError(Diagnostics::lineMessage(3, "invalid character")); }, "",
       "d.md:3: \x1b[1;31merror:\x1b[0m invalid character\n", true},
      {[] { Diagnostics::note("wrote latex/tex/d.tex"); }, "", "folio: wrote latex/tex/d.tex\n", true},
  };
  const std::pair<const char*, const char*> settings[] = {
      {"1", nullptr}, {"1", "1"}, {nullptr, nullptr}, {nullptr, "1"}};
  for (const auto& [force_color, no_color] : settings) {
    SCOPED_TRACE(std::string(force_color ? "FORCE_COLOR " : "") + (no_color ? "NO_COLOR" : ""));
    testing_util::ScopedEnv force("FORCE_COLOR", force_color);
    testing_util::ScopedEnv no("NO_COLOR", no_color);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.out) + c.err);
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      Diagnostics::useFileForm(c.file_form ? "d.md" : "");
      c.say();
      Diagnostics::useFileForm("");
      const std::string err = testing::internal::GetCapturedStderr();
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(force_color ? c.out : Diagnostics::withoutColor(c.out), out);
      EXPECT_EQ(force_color ? c.err : Diagnostics::withoutColor(c.err), err);
    }
  }
}

}  // namespace
