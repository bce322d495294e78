// The TOML reader's guard against nesting deep enough to overflow toml++'s recursion.
#include "files/toml_table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex {
namespace {

using test::errorOf;

// Gives an empty string for an `n` of 0 or less, so dotted() with one part adds nothing after it.
std::string times(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

// `n` parts joined by `dot`.
std::string dotted(std::string_view part, std::string_view dot, int n) {
    // The first part stands alone and `n` - 1 pairs of joint and part follow: "a", "." and 3 give
    // "a" + ".a.a". With one-character parts, part k starts at column 2k - 1, which puts the 65th
    // at 129.
    return std::string(part) + times(std::string(dot) + std::string(part), n - 1);
}

std::string tooDeep(int line, int column) {
    return "src:" + std::to_string(line) + ":" + std::to_string(column) +
           ": tables, keys and arrays nest more than 64 deep";
}

// Every way toml++ nests, far past the stack's reach and just past the limit, each refused
// where the first level too deep begins.
TEST(TomlDepth, refuses_nesting_too_deep_at_its_place) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The columns can be worked out by hand. In "x = [[[" the first bracket is at column 5, so the
    // 65th is at 5 + 64 = 69. Parts joined by " . " lie 4 apart, which puts the 65th at 1 + 4 * 64
    // = 257. After a table header of 40 parts, the 25th part of the key is the 65th level, at 1 +
    // 2 * 24 = 49.
    const Case cases[] = {
        {"dotted key of 50,000 parts", dotted("a", ".", 50000) + " = 1\n", tooDeep(1, 129)},
        {"dotted key of 65 parts", dotted("a", ".", 65) + " = 1\n", tooDeep(1, 129)},
        {"dotted key with blanks around the dots", "# note\n" + dotted("a", " . ", 1000) + " = 1",
         tooDeep(2, 257)},
        {"quoted parts", dotted("\"a.b\"", ".", 1000) + " = 1", tooDeep(1, 385)},
        {"literal parts", dotted("'a'", ".", 1000) + " = 1", tooDeep(1, 257)},
        {"table header", "x = 1\n[" + dotted("a", ".", 50000) + "]\n", tooDeep(2, 130)},
        {"array of tables header", "[[" + dotted("a", ".", 50000) + "]]\n", tooDeep(1, 129)},
        {"dotted key in a deep table",
         "[" + dotted("t", ".", 40) + "]\n" + dotted("k", ".", 40) + " = 1\n", tooDeep(2, 49)},
        {"nested arrays", "x = " + times("[", 50000) + "1" + times("]", 50000), tooDeep(1, 69)},
        {"nested arrays over lines", "x = [\n" + times("[ # [\n", 100) + "]", tooDeep(65, 1)},
        {"nested inline tables", "x = " + times("{a = ", 50000) + "1" + times("}", 50000),
         tooDeep(1, 321)},
        {"dotted key in an inline table", "x = {" + dotted("a", ".", 50000) + " = 1}",
         tooDeep(1, 132)},
        {"inline tables in arrays", "x = " + times("[{a = ", 50000) + "1" + times("}]", 50000),
         tooDeep(1, 193)},
        {"array value after closed ones", "x = [" + times("[]", 100) + times("[", 70) + "]",
         tooDeep(1, 269)},
        {"columns count characters", "\"é\" = " + times("[", 100), tooDeep(1, 71)},
    };
    // An empty table would let the loop pass without checking a thing.
    ASSERT_GT(std::size(cases), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { parseToml(c.text, "src"); }), c.message);
    }
}

// Dots, brackets and braces in strings and comments are no nesting, nor are many levels one
// after another: each of these reads.
TEST(TomlDepth, reads_what_only_looks_deep) {
    const std::string deepest = "[" + dotted("t", ".", 30) + "]\n" + dotted("k", ".", 30) +
                                " = [[[{a = 1}]]]\n"; // 30 + 30 + 4 = 64
    // The multi-line strings hold runs of quotes that must not end them early: an escaped quote
    // before two more, and two single quotes before a line break. Five quotes at the end are two
    // of text and three that close. The `y = 1` after them shows that the string ended in the
    // right place.
    const std::string cases[] = {
        deepest,
        dotted("a", ".", 64) + " = 1\n",
        "x = \"" + dotted("a", ".", 1000) + times("[{", 100) + "\"\n",
        "x = '" + times("[.{", 1000) + "'\n",
        "x = \"\"\"\n" + times("[{.\\\"\"\"\\\n", 1000) + "\"\"\"\"\"\ny = 1\n",
        "x = '''" + times("[{.''\n", 1000) + "'''''\ny = 1\n",
        "# " + dotted("a", ".", 1000) + times("[", 100) + "\nx = 1\n",
        dotted("\"a.b.c.d\"", ".", 64) + " = 1\n",
        "x = [" + times("[1.5, [2.5]], ", 1000) + "]\n",
        "x = [" + times("{a.b = 1979-05-27 07:32:00}, ", 1000) + "]\n",
        times("[[t.u]]\nv.w = 1.0\n", 1000),
        "\xEF\xBB\xBF[t]\nx = 1\n",
    };
    for (const std::string& text : cases) {
        // The texts run to thousands of characters, so the trace shows the first 60.
        SCOPED_TRACE(text.substr(0, 60));
        // errorOf() gives "(no error)" when the call returns, so a refusal shows up here with its
        // message.
        EXPECT_EQ(errorOf([&] { parseToml(text, "src"); }), "(no error)");
    }
}

} // namespace
} // namespace korvex
