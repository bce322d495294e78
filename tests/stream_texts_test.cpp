// The stream's texts shared by the machine panel and korvex-cli: baud rates, port troubles,
// durations and the progress line.
#include "machine/serial_settings.h"
#include "machine/stream_report.h"
#include "model/error.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex {
namespace {

// Two refusals are told apart: 12345 is a number but not in the table, while the others cannot be
// read as a rate at all. Eleven nines do not fit a 32-bit int and must be refused, not wrapped to
// some other number. Spaces around a rate are accepted.
TEST(StreamTexts, baud_rates_read_from_the_one_table) {
    struct Case {
        const char* typed;
        int rate;          // 0 where refused
        const char* error; // the start of the refusal
    } const cases[] = {
        {"115200", 115200, ""},
        {" 250000 ", 250000, ""}, // Marlin's, which has no termios constant
        {"4000000", 4000000, ""},
        {"12345", 0, "Baud rate: 12345 is not a rate Korvex opens a port at: it takes 9600, "},
        {"115200.5", 0, "Baud rate: \"115200.5\" is not a rate in bits a second"},
        {"0", 0, "Baud rate: \"0\" is not a rate in bits a second"},
        {"", 0, "Baud rate: \"\" is not a rate in bits a second"},
        {"99999999999", 0, "Baud rate: \"99999999999\" is not a rate in bits a second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.rate != 0) {
            EXPECT_EQ(readBaudRate(c.typed), c.rate);
            continue;
        }
        try {
            readBaudRate(c.typed);
            // Reached only when no error was thrown. It records the failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "taken";
        } catch (const Error& e) {
            // Only the start is compared, so the list of rates that ends the first refusal can
            // grow without touching this case.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
        }
    }
    // The panel lists the rates controllers ship with, grbl's 115200 and Marlin's 250000 among
    // them; every rate korvex-cli opens is in the same table.
    int listed = 0;
    // Each match adds one, so the sum is 2 only if both rates are marked as listed and neither is
    // entered twice.
    for (const BaudRate& b : baudRates())
        listed += b.listed && (b.rate == 115200 || b.rate == 250000);
    EXPECT_EQ(listed, 2);
    EXPECT_TRUE(baudRatesText().starts_with("9600, 19200, "));
    EXPECT_TRUE(baudRatesText().ends_with(", 4000000"));
}

TEST(StreamTexts, port_troubles_have_one_wording) {
    EXPECT_EQ(portTroubleText(PortTrouble::NoSuchPort, "/dev/ttyUSB0"),
              "/dev/ttyUSB0: no such port");
    EXPECT_EQ(portTroubleText(PortTrouble::Busy, "ttyACM0"),
              "ttyACM0 is busy: another program has it open");
    EXPECT_EQ(portTroubleText(PortTrouble::Gone, "ttyACM0"), "ttyACM0 has gone (unplugged?)");
    // The last two arguments, the system's own words and the rate, may be left out. This trouble
    // uses both, while Other shows the system's words alone after the port.
    EXPECT_EQ(portTroubleText(PortTrouble::BaudRefused, "ttyS0", "Invalid argument", 250000),
              "ttyS0: the port does not take 250000 baud: Invalid argument");
    EXPECT_EQ(portTroubleText(PortTrouble::Other, "ttyS0", "Input/output error"),
              "ttyS0: Input/output error");
}

// Seconds are rounded before they are split into fields, so 59.6 becomes 1:00 and never 0:60, and
// 3599.4 stays just short of the hour. A negative time shows as zero. Minutes are padded to two
// digits only behind hours, as in 1:02:05.
TEST(StreamTexts, durations_show_hours_only_where_there_are_any) {
    struct Case {
        double seconds;
        const char* text;
    } const cases[] = {{0, "0:00"},       {-4, "0:00"},      {59.4, "0:59"},
                       {59.6, "1:00"},    {754, "12:34"},    {3599.4, "59:59"},
                       {3600, "1:00:00"}, {3725, "1:02:05"}, {36000 + 61, "10:01:01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(durationText(c.seconds), c.text);
    }
}

// The percentage is acknowledged over total: 112 / 310 is 36.1, shown as 36. Taken from the sent
// lines it would be nearly 39.
TEST(StreamTexts, progress_line_counts_the_acknowledged_share) {
    StreamProgress p;
    p.total = 310;
    p.sent = 120;
    p.acknowledged = 112;
    p.elapsed = 65;
    p.remaining = 3725;
    EXPECT_EQ(progressText(p),
              "Sent 120/310, acknowledged 112/310 (36 %), elapsed 1:05, remaining 1:02:05");
    // With a total of zero the share must come out as 0 % and not as a division by zero.
    EXPECT_EQ(progressText(StreamProgress{}),
              "Sent 0/0, acknowledged 0/0 (0 %), elapsed 0:00, remaining 0:00");
}

} // namespace
} // namespace korvex
