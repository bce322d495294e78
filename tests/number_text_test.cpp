// Number text rules: writing doubles and integers, reading numbers and integers.
#include "model/error.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace korvex {
namespace {

using test::errorOf;

// Pins down how numbers become text and how text becomes numbers. numberText writes a double with
// at most fifteen significant digits and integerText writes an integer in full; readNumber and
// readInteger go the other way and quote the text they refuse. NumberTextSummary takes a text in
// pieces and must end in the same value or message as readNumber on the whole. Tables of text and
// value do most of the work, next to a random round trip and outcome(), which turns a value or an
// error into one comparable string.
TEST(NumberText, general_number_format_table) {
    struct Case {
        double value;
        const char* text;
    };
    // Trailing zeros are dropped after rounding to fifteen digits: sqrt(200) is 14.14213562373095,
    // which rounds to 14.1421356237310 and loses its last 0. The notation is chosen after rounding
    // too: 1e15 - 0.1 still has fifteen digits before the point, but rounds up to sixteen and
    // becomes 1E15. Small values stay plain down to 0.00001, while 0.000001 gets an exponent.
    // Negative zero loses its sign.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {2, "2"},
        {100, "100"},
        {0.05, "0.05"},
        {-2.25, "-2.25"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {std::sqrt(200.0), "14.142135623731"},
        {123456789012345.0, "123456789012345"},
        {-999999999999999.0, "-999999999999999"},
        {1e15, "1E15"},
        {1e15 - 0.1, "1E15"},
        {1.234567890123456e15, "1.23456789012346E15"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {-1.5e-10, "-1.5E-10"},
        {1e100, "1E100"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::nan(""), "Nan"},
        {12.75, "12.75"},
        {-12.75, "-12.75"},
        {0.5, "0.5"},
        {99999999999999.9, "99999999999999.9"},
        {5e-324, "4.94065645841247E-324"},
        {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberText(c.value), c.text);
    }
}

// Exact ties at the sixteenth digit round up; printf and to_chars would round them to even.
TEST(NumberText, sixteenth_digit_tie_rounds_up) {
    struct Case {
        double value;
        const char* text;
    };
    // 562949953421312.5 has fifteen digits before the point, so the 5 is its sixteenth digit.
    // Rounding to even would keep the final 312; the rule here gives 313.
    const Case cases[] = {
        {1000000000000005.0, "1.00000000000001E15"},   // integer tie, even fifteenth digit
        {1000000000000015.0, "1.00000000000002E15"},   // odd fifteenth digit: same either way
        {-1000000000000005.0, "-1.00000000000001E15"}, // away from zero
        {9999999999999995.0, "1E16"},                  // carries into a new digit
        {10000000000000050.0, "1.00000000000001E16"},  // tie followed by a zero
        {562949953421312.5, "562949953421313"},        // 2^49 + 0.5
        {562949953421310.5, "562949953421311"},
        {0.1000000000000005, "0.100000000000001"}, // not exact in binary: above the tie
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberText(c.value), c.text);
    }
}

// Whole numbers of up to fifteen digits read the same whether held as a double or as an integer.
// One above 999999999999999, numberText changes to 1E15.
TEST(NumberText, integral_values_match_integer_text) {
    for (std::int64_t v : {0LL, 1LL, -1LL, 42LL, -705LL, 2147483647LL, -2147483648LL,
                           999999999999999LL, -999999999999999LL}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(numberText(static_cast<double>(v)), integerText(v));
    }
    // The lowest 64-bit value has no positive counterpart in its type, so writing it by negating
    // first would overflow.
    EXPECT_EQ(integerText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(NumberText, written_text_reads_back_and_is_stable) {
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        // Random bits taken as a double spread over the whole range of exponents, which drawing
        // from an interval of values would not do.
        double v = std::bit_cast<double>(bits(rng));
        // Infinities and NaN are about one pattern in 2048, roughly ten of the 20000 draws; they
        // have no digits to compare.
        if (!std::isfinite(v))
            continue;
        const std::string text = numberText(v);
        const double back = readNumber(text, ',');
        // Texts are compared instead of doubles, because fifteen digits cannot tell all doubles
        // apart: 0.1 + 0.2 is written 0.3, reads back as a slightly different double, and is
        // written 0.3 again.
        EXPECT_EQ(numberText(back), text) << text;
        // Within half a unit of the fifteenth digit.
        if (std::fabs(v) > 1e-300 && std::fabs(v) < 1e300) {
            // Half a unit of the fifteenth digit weighs most when the number starts with 1: 0.5 in
            // 1e14, or 5e-15. The extra .01 leaves room for rounding in binary.
            EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5.01e-15) << text;
        }
    }
}

TEST(ReadNumber, accepted_texts) {
    struct Case {
        const char* text;
        double value;
        char sep = ',';
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent sign without digits counts as exponent 0, and a missing mantissa as 0. Too large
    // a value becomes an infinity and too small a one 0, without an error. Mantissa and exponent
    // are judged together: e300 alone would fit a double, but not behind so long a mantissa.
    const Case cases[] = {
        {"  12.5  ", 12.5},
        {"\t12.5\r\n", 12.5},
        {"12.5", 12.5, ' '},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"-0.5", -0.5},
        {"+7", 7},
        {"1E+", 1},
        {"1e-", 1},
        {".", 0},
        {"-.", 0},
        {"E5", 0},
        {"5.", 5},
        {".25", 0.25},
        {"Inf", inf},
        {"+inf", inf},
        {"-INF", -inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"0.000000000000000000000000000001e-300", 0},
        {"100000000000000000000000000000e300", inf},
        {"1e99999999999999999999", inf},
        {"1.5E+02", 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readNumber(c.text, c.sep), c.value);
    }
    // NaN is unequal to itself, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(readNumber("nan", ',')));
    EXPECT_TRUE(std::isnan(readNumber("-NaN", ',')));
}

TEST(ReadNumber, rejected_texts_name_the_text) {
    struct Case {
        std::string text;
        char sep = ',';
    };
    // The thousands separator is refused, not skipped, and this goes before trimming: with a blank
    // as separator, even blanks around a number are an error. The text with a NUL inside needs an
    // explicit length, or it would end at the NUL.
    const Case cases[] = {
        {"  12.5  ", ' '}, // the blank is the thousands separator
        {"1,5"},
        {"1,5", '.'},
        {"1E"},
        {""},
        {"-"},
        {"+"},
        {" "},
        {"Infinity"},
        {"0x10"},
        {"1 000"},
        {"12.5abc"},
        {"1e5.5"},
        {"1.2.3"},
        {"--1"},
        {"1e+-5"},
        {std::string(300, '1')},
        {std::string(256, '1')},
        {std::string("1\0", 2) + "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf([&] { readNumber(c.text, c.sep); }),
                  "\"" + c.text + "\" is an invalid float");
    }
    // 255 characters is the longest number taken. Blanks around it do not count, so the 259
    // characters of the next check pass as well.
    EXPECT_NO_THROW(readNumber(std::string(255, '1'), ','));
    EXPECT_NO_THROW(readNumber("  " + std::string(255, '1') + "  ", ','));
}

// A message quotes at most the first 1000 characters, followed by three dots, so a text of five
// million does not end up in it whole.
TEST(ReadNumber, message_of_a_huge_text_keeps_its_start) {
    const std::string text(5'000'000, '7');
    const std::string msg = errorOf([&] { readNumber(text, ','); });
    EXPECT_EQ(msg, "\"" + std::string(1000, '7') + "...\" is an invalid float");
}

// The same value, or the same message, as readNumber gives the whole text.
std::string outcome(const std::function<double()>& read) {
    try {
        const double v = read();
        // The sign is added separately because numberText writes -0 as "0"; with it, 0 gives "0"
        // and -0 gives "0 (-)".
        return std::isnan(v) ? "nan" : numberText(v) + (std::signbit(v) ? " (-)" : "");
    } catch (const Error& e) {
        return "error: " + e.message();
    }
}

TEST(NumberTextSummary, fed_in_pieces_reads_as_readNumber_reads_the_whole_text) {
    struct Case {
        const char* name;
        std::string text;
        char sep = ',';
    };
    const std::string mb(1 << 20, ' ');
    // Blanks after a number cannot be judged until more text comes: they are harmless at the end,
    // but an error once another digit follows. The cases put that digit near, beyond 255
    // characters and a megabyte away. The message_edge names give the text's length, so 998 blanks
    // and an x make 999, around the 1000 characters a message quotes.
    const Case cases[] = {
        {"plain", "12.5"},
        {"empty", ""},
        {"separator", "1,5"},
        {"blanks_then_number", mb + mb + "5"},
        {"number_between_blank_runs", mb + "-5.25E3" + mb},
        {"controls_and_nul_around", std::string(3000, '\0') + "\t7\r" + std::string(3000, '\x1f')},
        {"two_numbers_far_apart", "5" + mb + "6"},
        {"blanks_inside_a_short_core",
         std::string(2000, ' ') + "1" + std::string(100, ' ') + "2" + mb},
        {"tail_longer_than_a_number_then_text", "1" + std::string(300, ' ') + "2" + mb},
        {"long_digit_run", std::string(5'000'000, '7')},
        {"separator_deep_in_blanks", mb + "," + mb + "5"},
        {"separator_deep_in_blanks_is_dot", mb + "." + mb + "5", '.'},
        {"blank_is_the_separator", mb + "5", ' '},
        {"longest_number_after_blanks", std::string(2000, ' ') + std::string(255, '1')},
        {"one_digit_too_many_after_blanks", std::string(2000, ' ') + std::string(256, '1')},
        {"inf_after_blanks", std::string(4000, ' ') + "+Inf"},
        {"nan_after_blanks", std::string(4000, '\n') + "nan  "},
        {"message_edge_999", std::string(998, ' ') + "x"},
        {"message_edge_1000", std::string(999, ' ') + "x"},
        {"message_edge_1001", std::string(1000, ' ') + "x"},
        {"message_edge_1002", std::string(1001, ' ') + "x"},
        {"number_at_1001_chars", std::string(1000, ' ') + "5"},
        {"bad_exponent_after_blanks", std::string(1500, ' ') + "1E"},
    };
    const std::size_t pieceSizes[] = {1, 3, 1000, 65536, std::string::npos};
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = outcome([&] { return readNumber(c.text, c.sep); });
        for (const std::size_t piece : pieceSizes) {
            if (piece == 1 && c.text.size() > 100'000)
                continue; // one byte at a time adds nothing but time on the big ones
            SCOPED_TRACE(piece);
            NumberTextSummary summary(c.sep);
            // With npos as the piece size, substr takes the whole text and the step ends the loop.
            // An empty text is never fed at all, and read() must still give readNumber's message
            // for it.
            for (std::size_t i = 0; i < c.text.size(); i += piece)
                summary.feed(std::string_view(c.text).substr(i, piece));
            EXPECT_EQ(outcome([&] { return summary.read(); }), expected);
        }
    }
}

TEST(NumberTextSummary, clear_forgets_what_was_fed) {
    NumberTextSummary summary(',');
    // This text is at fault twice, by its separator and by its length, so anything of it that
    // survived clear() would make read() throw.
    summary.feed(std::string(5000, ' ') + "1,5" + std::string(5000, '9'));
    summary.clear();
    summary.feed(" 42 ");
    EXPECT_EQ(summary.read(), 42);
}

// A separator is a single byte. The two no-break spaces take two and three bytes in UTF-8, so they
// fall back to the comma, as an empty text does.
TEST(ReadNumber, thousands_separator_rule) {
    EXPECT_EQ(thousandsSeparatorFrom(","), ',');
    EXPECT_EQ(thousandsSeparatorFrom("."), '.');
    EXPECT_EQ(thousandsSeparatorFrom(" "), ' ');
    EXPECT_EQ(thousandsSeparatorFrom("\xe2\x80\xaf"), ','); // narrow no-break space
    EXPECT_EQ(thousandsSeparatorFrom("\xc2\xa0"), ',');
    EXPECT_EQ(thousandsSeparatorFrom(""), ',');
    EXPECT_EQ(thousandsSeparatorFrom("'"), '\'');
}

TEST(ReadInteger, table) {
    struct Case {
        std::string text;
        std::int32_t value;
    };
    // $, x and 0x mark hexadecimal, % binary and & octal, with the sign in front of the mark.
    // Values are read in 64 bits and the lower 32 are kept, so 2147483648 turns negative and
    // 9223372036854775807, whose lower half is all ones, gives -1.
    const Case cases[] = {
        {"  42", 42},
        {"\t42", 42},
        {"$FF", 255},
        {"0x1F", 31},
        {"x1f", 31},
        {"X1F", 31},
        {"0X1f", 31},
        {"%101", 5},
        {"&17", 15},
        {"-$10", -16},
        {"+0", 0},
        {"-0", 0},
        {"50", 50},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"-2147483648", -2147483647 - 1},
        {"4294967346", 50}, // 2^32 + 50 wraps
        {"9223372036854775807", -1},
        {"-9223372036854775808", 0},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"007", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readInteger(c.text), c.value);
    }
}

TEST(ReadInteger, rejected_texts_name_the_text) {
    // Unlike readNumber, blanks are allowed in front but not behind. Decimal text ends at the
    // signed 64-bit limits, while hexadecimal may fill all 64 bits: sixteen F digits are read, and
    // one more than that is refused.
    const std::string cases[] = {"42 ",
                                 "12.0",
                                 "1e3",
                                 "",
                                 "-",
                                 "$",
                                 "0x",
                                 "abc",
                                 "50.5",
                                 "%102",
                                 "&8",
                                 "$G",
                                 "- 1",
                                 "1 2",
                                 " ",
                                 "9223372036854775808",
                                 "-9223372036854775809",
                                 "$10000000000000000",
                                 "0x-1",
                                 std::string(256, '1')};
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf([&] { readInteger(text); }), "\"" + text + "\" is an invalid integer");
    }
    // 255 characters are still read, and leading zeros do not count as overflow.
    EXPECT_EQ(readInteger(std::string(254, '0') + "1"), 1);
}

} // namespace
} // namespace korvex
