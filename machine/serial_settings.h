// The serial settings both edges offer and the words for a port's troubles: one table of baud
// rates, one reading of a typed rate, one wording of each way a port fails.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvex {

struct BaudRate {
    int rate = 0;
    // Offered in the machine panel's list; the rest are taken when typed or given to korvex-cli.
    bool listed = false;
};

// Every rate a port is opened at, rising: the termios rates Linux knows and Marlin's 250000.
std::span<const BaudRate> baudRates();

// "9600, 19200, ..., 4000000", for a usage text and a refusal.
std::string baudRatesText();

// A rate typed or given on a command line. Throws Error: "Baud rate: \"TEXT\" is not a rate in
// bits a second" for text that is no whole number, "Baud rate: N is not a rate Korvex opens a
// port at: it takes ..." for one outside the table.
int readBaudRate(std::string_view text);

enum class PortTrouble {
    NoSuchPort,   // nothing by that name
    Busy,         // another program holds it
    BusyOrDenied, // Qt tells a port held by another program and one this user may not open alike
    Denied,       // this user may not open it
    AlreadyOpen,  // open in this program already
    Gone,         // unplugged, or taken away by the system, while open
    BaudRefused,  // the port does not take the rate
    Other,        // the system's own words in `detail`
};

// "ttyUSB0: no such port", "ttyUSB0 is busy: another program has it open", ...; `detail` is the
// system's words, added where the trouble has no words of its own.
std::string portTroubleText(PortTrouble trouble, std::string_view port,
                            std::string_view detail = {}, int baud = 0);

} // namespace korvex
