// The baud-rate table, its reading, and the port troubles' words.
#include "machine/serial_settings.h"

#include "model/error.h"
#include "model/number_text.h"

#include <array>
#include <charconv>

namespace korvex {

namespace {

// The list shows the rates controllers ship with; the faster ones are for adapters that
// take them.
constexpr std::array<BaudRate, 19> kBaudRates{{{9600, true},
                                               {19200, true},
                                               {38400, true},
                                               {57600, true},
                                               {115200, true},
                                               {230400, true},
                                               {250000, true},
                                               {460800, true},
                                               {500000, false},
                                               {576000, false},
                                               {921600, true},
                                               {1000000, false},
                                               {1152000, false},
                                               {1500000, false},
                                               {2000000, false},
                                               {2500000, false},
                                               {3000000, false},
                                               {3500000, false},
                                               {4000000, false}}};

} // namespace

// The span points into a table that lives as long as the program, so a caller may keep it without
// copying.
std::span<const BaudRate> baudRates() {
    return kBaudRates;
}

// Names the unlisted rates too, since a typed rate may be one of them.
std::string baudRatesText() {
    std::string text;
    // The text is empty only before the first rate, so that one gets no separator: "9600", then
    // "9600, 19200".
    for (const BaudRate& b : kBaudRates)
        text += (text.empty() ? "" : ", ") + integerText(b.rate);
    return text;
}

int readBaudRate(std::string_view text) {
    // from_chars skips no leading blanks itself, so " 9600" would be refused without this; the
    // refusals below quote the trimmed text.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    int rate = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // from_chars stops at the first character that is no digit: "9600x" gives 9600 with `end` at
    // the x, so the whole text must be used up. A number too big for an int sets `ec`; "0" and
    // "-5" do parse and fall to the last test.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || rate < 1)
        throw Error("Baud rate: \"" + std::string(text) + "\" is not a rate in bits a second");
    // Only an exact match passes, listed or not: 500000 is taken, 9601 is refused rather than
    // moved to 9600.
    for (const BaudRate& b : kBaudRates)
        if (b.rate == rate)
            return rate;
    throw Error("Baud rate: " + integerText(rate) +
                " is not a rate Korvex opens a port at: it takes " + baudRatesText());
}

// `baud` is read only for BaudRefused, and `detail` only there and for Other; the other troubles
// ignore both.
std::string portTroubleText(PortTrouble trouble, std::string_view port, std::string_view detail,
                            int baud) {
    const std::string name(port);
    switch (trouble) {
    case PortTrouble::NoSuchPort:
        return name + ": no such port";
    case PortTrouble::Busy:
        return name + " is busy: another program has it open";
    case PortTrouble::BusyOrDenied:
        return name + " is busy: another program has it open (or this user may not open it)";
    case PortTrouble::Denied:
        return name + ": this user may not open it (on Debian, add the user to the group "
                      "\"dialout\" and log in again)";
    case PortTrouble::AlreadyOpen:
        return name + " is already open";
    case PortTrouble::Gone:
        return name + " has gone (unplugged?)";
    case PortTrouble::BaudRefused:
        // The system's words follow only when there are some, so the sentence otherwise ends at
        // "baud" with no stray colon.
        return name + ": the port does not take " + integerText(baud) + " baud" +
               (detail.empty() ? "" : ": " + std::string(detail));
    // Leaves the switch for the return below, where the system's words stand alone after the
    // port's name.
    case PortTrouble::Other:
        break;
    }
    return name + ": " + std::string(detail);
}

} // namespace korvex
