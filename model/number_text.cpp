// Number text rules: the general number format, integer text, and reading numbers and integers.
#include "model/number_text.h"

#include "model/error.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace korvex {

namespace {

constexpr std::uint64_t kPow10_15 = 1'000'000'000'000'000ULL;
constexpr std::uint64_t kPow10_16 = 10 * kPow10_15;

// Fifteen significant digits d0.d1...d14 times 10^exponent.
struct Rounded {
    char digits[15];
    int exponent;
};

void setDigits(Rounded& r, std::uint64_t fifteen) {
    for (int i = 14; i >= 0; --i) {
        r.digits[i] = static_cast<char>('0' + fifteen % 10);
        fifteen /= 10;
    }
}

// A positive finite double is a tie at the sixteenth digit when its exact decimal value, without
// trailing zeros, has exactly sixteen significant digits (the last one then being 5). to_chars
// rounds such ties to even; the number text rounds them up. Writes the sixteen digits and the
// decimal exponent of the first one.
bool exactSixteenDigitTie(double a, std::uint64_t& sixteen, int& exponent) {
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0)
        return false; // subnormal: far too many digits
    std::uint64_t m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
    int k = biased - 1075;
    const int tz = std::countr_zero(m);
    m >>= tz;
    k += tz; // a == m * 2^k with m odd
    if (k >= 0) {
        // An integer: sixteen digits and trailing zeros need m = N * 5^z < 2^53, so z <= 1.
        if (k > 1)
            return false;
        std::uint64_t u = m << k;
        int zeros = 0;
        while (u % 10 == 0) {
            u /= 10;
            ++zeros;
        }
        if (u < kPow10_15 || u >= kPow10_16 || u % 10 != 5)
            return false;
        sixteen = u;
        exponent = 15 + zeros;
        return true;
    }
    // a == m * 5^j / 10^j: the digits are m * 5^j, odd and a multiple of 5, so ending in 5.
    const int j = -k;
    if (j > 22)
        return false; // 5^23 alone has seventeen digits
    __extension__ using Wide = unsigned __int128;
    Wide d = m;
    for (int i = 0; i < j; ++i)
        d *= 5;
    if (d < kPow10_15 || d >= kPow10_16)
        return false;
    sixteen = static_cast<std::uint64_t>(d);
    exponent = 15 - j;
    return true;
}

Rounded roundTo15(double a) {
    Rounded r;
    std::uint64_t sixteen;
    int exponent;
    if (exactSixteenDigitTie(a, sixteen, exponent)) [[unlikely]] {
        std::uint64_t fifteen = sixteen / 10 + 1;
        if (fifteen == kPow10_15) {
            fifteen /= 10;
            ++exponent;
        }
        setDigits(r, fifteen);
        r.exponent = exponent;
        return r;
    }
    // "d.dddddddddddddde+XX": correctly rounded, which equals rounding half up away from ties.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    r.digits[0] = buf[0];
    std::memcpy(r.digits + 1, buf + 2, 14);
    const char* p = buf + 17; // after 'e'
    const bool negExp = *p == '-';
    int e = 0;
    for (++p; p < res.ptr; ++p)
        e = e * 10 + (*p - '0');
    r.exponent = negExp ? -e : e;
    return r;
}

char* writeUnsigned(char* out, std::uint64_t v) {
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *out++ = tmp[--n];
    return out;
}

char* writeLiteral(char* out, const char* s) {
    const std::size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    return out + n;
}

} // namespace

char* writeNumberText(char* out, double value) {
    if (std::isnan(value))
        return writeLiteral(out, "Nan");
    if (std::isinf(value))
        return writeLiteral(out, value > 0 ? "+Inf" : "-Inf");
    if (value == 0) {
        *out++ = '0'; // negative zero too
        return out;
    }
    if (value < 0)
        *out++ = '-';
    const Rounded r = roundTo15(std::fabs(value));
    int n = 15;
    while (r.digits[n - 1] == '0')
        --n;
    const int e = r.exponent;
    if (e >= 0 && e <= 14) {
        const int whole = e + 1;
        for (int i = 0; i < whole; ++i)
            *out++ = i < n ? r.digits[i] : '0';
        if (n > whole) {
            *out++ = '.';
            std::memcpy(out, r.digits + whole, n - whole);
            out += n - whole;
        }
    } else if (e < 0 && e >= -5) {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -e - 1; ++i)
            *out++ = '0';
        std::memcpy(out, r.digits, n);
        out += n;
    } else {
        *out++ = r.digits[0];
        if (n > 1) {
            *out++ = '.';
            std::memcpy(out, r.digits + 1, n - 1);
            out += n - 1;
        }
        *out++ = 'E';
        if (e < 0)
            *out++ = '-';
        out = writeUnsigned(out, static_cast<std::uint64_t>(e < 0 ? -e : e));
    }
    return out;
}

std::string numberText(double value) {
    char buf[kNumberTextMax];
    return std::string(buf, writeNumberText(buf, value));
}

char* writeIntegerText(char* out, std::int64_t value) {
    if (value < 0) {
        *out++ = '-';
        return writeUnsigned(out, 0 - static_cast<std::uint64_t>(value));
    }
    return writeUnsigned(out, static_cast<std::uint64_t>(value));
}

std::string integerText(std::int64_t value) {
    char buf[24];
    return std::string(buf, writeIntegerText(buf, value));
}

namespace {

constexpr double kPow10[kFixedDecimalsMax + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                  1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

// value * 10^decimals rounded to an integer, when one multiplication decides it: below 2^40 the
// product is off by at most 2^-13, so away from a tie by more than 2^-12 its rounding is that
// of the exact product. Every 10^decimals here is exact.
bool fixedDigitsFast(double value, int decimals, std::int64_t& n) {
    const double p = value * kPow10[decimals];
    if (!(std::fabs(p) < 0x1p40))
        return false;
    const double r = std::nearbyint(p);
    if (std::fabs(std::fabs(p - r) - 0.5) < 0x1p-12)
        return false;
    n = static_cast<std::int64_t>(r);
    return true;
}

// n / 10^decimals written with its trailing zeros dropped.
char* writeScaledInteger(char* out, std::int64_t n, int decimals) {
    while (decimals > 0 && n % 10 == 0) {
        n /= 10;
        --decimals;
    }
    if (n < 0)
        *out++ = '-';
    std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char tmp[24];
    int len = 0;
    do {
        tmp[len++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0 || len <= decimals);
    for (int i = len - 1; i >= 0; --i) {
        *out++ = tmp[i];
        if (i == decimals && i > 0)
            *out++ = '.';
    }
    return out;
}

// The exact path: to_chars rounds the value's exact decimal expansion.
char* writeFixedSlow(char* out, double value, int decimals) {
    char buf[kFixedTextMax + 8];
    char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals).ptr;
    if (decimals > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    const char* begin = buf;
    if (end - begin == 2 && buf[0] == '-' && buf[1] == '0')
        ++begin;
    std::memcpy(out, begin, static_cast<std::size_t>(end - begin));
    return out + (end - begin);
}

} // namespace

char* writeFixedText(char* out, double value, int decimals) {
    std::int64_t n;
    if (fixedDigitsFast(value, decimals, n)) [[likely]]
        return writeScaledInteger(out, n, decimals);
    return writeFixedSlow(out, value, decimals);
}

std::string fixedText(double value, int decimals) {
    char buf[kFixedTextMax];
    return std::string(buf, writeFixedText(buf, value, decimals));
}

double fixedValue(double value, int decimals) {
    std::int64_t n;
    if (fixedDigitsFast(value, decimals, n)) [[likely]]
        return n == 0 ? 0.0 : static_cast<double>(n) / kPow10[decimals]; // both exact: one rounding
    char buf[kFixedTextMax];
    const char* end = writeFixedSlow(buf, value, decimals);
    double read = 0;
    std::from_chars(buf, end, read);
    return read;
}

char thousandsSeparatorFrom(std::string_view localeSeparator) {
    // A multi-byte separator such as a no-break space cannot be one character of a text.
    if (localeSeparator.empty())
        return ',';
    const auto c = static_cast<unsigned char>(localeSeparator.front());
    return c != 0 && c < 0x80 ? static_cast<char>(c) : ',';
}

char thousandsSeparator() {
    static const char sep = [] {
        // Ask the user's locale without touching the process-wide one, which the window owns.
        locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
        if (loc == static_cast<locale_t>(nullptr))
            return ',';
        const char result = thousandsSeparatorFrom(nl_langinfo_l(THOUSEP, loc));
        freelocale(loc);
        return result;
    }();
    return sep;
}

namespace {

// Malformed files can hand over texts of any length; the message keeps the first part.
constexpr std::size_t kQuotedMax = 1000;
// A text this long or longer, outer controls removed, is no number.
constexpr std::size_t kNumberMax = 256;

// `shown` is the text's first kQuotedMax characters at most; `cut` says whether more followed.
[[noreturn]] void rejectQuoted(std::string_view shown, bool cut, const char* what) {
    std::string message;
    message.reserve(shown.size() + 32);
    message += '"';
    message.append(shown);
    if (cut)
        message += "...";
    message += "\" is an invalid ";
    message += what;
    throw Error(message);
}

[[noreturn]] void rejectText(std::string_view text, const char* what) {
    rejectQuoted(text.substr(0, std::min(text.size(), kQuotedMax)), text.size() > kQuotedMax, what);
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool equalsIgnoreCase(std::string_view s, std::string_view lowerWord) {
    if (s.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i])
            return false;
    }
    return true;
}

std::string_view trimControls(std::string_view s) {
    while (!s.empty() && isControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isControl(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

double readNumber(std::string_view text) {
    return readNumber(text, thousandsSeparator());
}

namespace {

// A separator that cannot occur in a plain decimal text such as -12.5E-3.
bool separatorOutsideDecimals(char sep) {
    return sep == '.' || !(isDigit(sep) || sep == 'e' || sep == 'E' || sep == '+' || sep == '-');
}

// Plain decimal texts (no blanks, no '+', a digit or '.' first) are what files hold almost
// always; from_chars reads exactly that shape, so they need no separate check.
bool readPlainDecimal(std::string_view text, char thousandsSep, double& value) {
    if (text.empty() || text.size() >= kNumberMax || !separatorOutsideDecimals(thousandsSep))
        return false;
    const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!isDigit(first) && first != '.')
        return false;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value);
    return res.ec == std::errc() && res.ptr == end;
}

} // namespace

std::optional<double> decimalNumber(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double value = 0;
    if (!readPlainDecimal(text, '.', value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// Reads a text without outer controls and shorter than kNumberMax; false when it is no number.
bool parseTrimmed(std::string_view s, double& result) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    const bool signed_ = i < n && (s[i] == '+' || s[i] == '-');
    if (signed_)
        negative = s[i++] == '-';
    const std::string_view word = s.substr(i);
    if (equalsIgnoreCase(word, "inf")) {
        result = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (equalsIgnoreCase(word, "nan")) {
        result = std::nan("");
        return true;
    }

    const std::size_t intBegin = i;
    while (i < n && isDigit(s[i]))
        ++i;
    const std::string_view intDigits = s.substr(intBegin, i - intBegin);
    std::string_view fracDigits;
    if (i < n && s[i] == '.') {
        const std::size_t fracBegin = ++i;
        while (i < n && isDigit(s[i]))
            ++i;
        fracDigits = s.substr(fracBegin, i - fracBegin);
    }
    long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        if (++i == n)
            return false;
        bool negExp = false;
        if (s[i] == '+' || s[i] == '-')
            negExp = s[i++] == '-';
        // Saturate: beyond this every mantissa of under 256 digits overflows or underflows.
        while (i < n && isDigit(s[i])) {
            if (exponent < 100000)
                exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (negExp)
            exponent = -exponent;
    }
    if (i != n || s.empty() || (signed_ && n == 1))
        return false;
    if (intDigits.empty() && fracDigits.empty()) {
        result = negative ? -0.0 : 0.0;
        return true;
    }

    // The common shapes go to from_chars as they stand; it rejects only a leading '+', an
    // exponent without digits and a lone '.', which take the rebuilt form below.
    const std::string_view unsignedText = s.substr(signed_ ? 1 : 0);
    double value = 0;
    auto res =
        std::from_chars(unsignedText.data(), unsignedText.data() + unsignedText.size(), value);
    if (res.ptr != unsignedText.data() + unsignedText.size() && res.ec == std::errc()) {
        char buf[300];
        char* p = buf;
        p = std::copy(intDigits.begin(), intDigits.end(), p);
        if (intDigits.empty())
            *p++ = '0';
        *p++ = '.';
        p = std::copy(fracDigits.begin(), fracDigits.end(), p);
        *p++ = 'e';
        p = writeIntegerText(p, exponent);
        res = std::from_chars(buf, p, value);
    }
    if (res.ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero; the sign of the decimal exponent tells which.
        const std::size_t firstNonZero = intDigits.find_first_not_of('0');
        long magnitude;
        if (firstNonZero != std::string_view::npos) {
            magnitude = exponent + static_cast<long>(intDigits.size() - firstNonZero);
        } else {
            const std::size_t lead = fracDigits.find_first_not_of('0');
            magnitude = exponent - static_cast<long>(lead == std::string_view::npos ? 0 : lead);
        }
        value = magnitude > 0 ? HUGE_VAL : 0.0;
    }
    result = negative ? -value : value;
    return true;
}

} // namespace

double readNumber(std::string_view text, char thousandsSep) {
    double plain;
    if (readPlainDecimal(text, thousandsSep, plain)) [[likely]]
        return plain;
    if (thousandsSep != '.' && text.find(thousandsSep) != std::string_view::npos)
        rejectText(text, "float");
    const std::string_view s = trimControls(text);
    double value;
    if (s.size() >= kNumberMax || !parseTrimmed(s, value))
        rejectText(text, "float");
    return value;
}

void NumberTextSummary::clear() {
    *this = NumberTextSummary(sep_);
}

void NumberTextSummary::addToCore(std::string_view bytes, std::uint64_t size) {
    // Past kNumberMax the core's bytes no longer matter: such a text is rejected unread.
    coreSize_ += size;
    if (core_.size() < kNumberMax)
        core_.append(bytes.substr(0, std::min(bytes.size(), kNumberMax - core_.size())));
}

void NumberTextSummary::feed(std::string_view piece) {
    size_ += piece.size();
    if (head_.size() < kQuotedMax)
        head_.append(piece.substr(0, std::min(piece.size(), kQuotedMax - head_.size())));
    if (!sawSeparator_ && sep_ != '.' && piece.find(sep_) != std::string_view::npos)
        sawSeparator_ = true;
    if (!started_) {
        while (!piece.empty() && isControl(piece.front()))
            piece.remove_prefix(1);
        if (piece.empty())
            return;
        started_ = true;
    }
    std::size_t last = piece.size();
    while (last > 0 && isControl(piece[last - 1]))
        --last;
    if (last > 0) {
        // A character above blank follows the controls held back: they belong to the core.
        addToCore(tail_, tailSize_);
        addToCore(piece.substr(0, last), last);
        tail_.clear();
        tailSize_ = 0;
    }
    const std::string_view controls = piece.substr(last);
    tailSize_ += controls.size();
    if (tail_.size() < kNumberMax)
        tail_.append(controls.substr(0, std::min(controls.size(), kNumberMax - tail_.size())));
}

// For texts short enough to be held whole this is readNumber itself. A longer text fails the
// plain-decimal shortcut by its length, so readNumber's outcome rests on the separator, the
// trimmed length and, when that is short, the trimmed text: exactly what was kept.
double NumberTextSummary::read() const {
    if (size_ <= kQuotedMax)
        return readNumber(head_, sep_);
    double value;
    if (sawSeparator_ || coreSize_ >= kNumberMax || !parseTrimmed(core_, value))
        rejectQuoted(head_, true, "float");
    return value;
}

std::int32_t readInteger(std::string_view text) {
    if (text.size() >= 256)
        rejectText(text, "integer");
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    if (i < n) {
        const char c = text[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (c == '%') {
            base = 2;
            ++i;
        } else if (c == '&') {
            base = 8;
            ++i;
        }
    }
    if (i == n)
        rejectText(text, "integer");
    const std::uint64_t limit = base != 10 ? ~0ULL : (negative ? (1ULL << 63) : (1ULL << 63) - 1);
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        unsigned digit;
        if (isDigit(c))
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            rejectText(text, "integer");
        if (digit >= base || magnitude > (limit - digit) / base)
            rejectText(text, "integer");
        magnitude = magnitude * base + digit;
    }
    const std::uint64_t value = negative ? 0 - magnitude : magnitude;
    // The low 32 bits, read as two's complement.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace korvex
