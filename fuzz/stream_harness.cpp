// Fuzz harness for streaming: the program lines send reads, and the stream engine fed a script of
// controller bytes, time and operator requests, its invariants checked after every call.
#include "fuzz/harness.h"

#include "machine/gcode_writer.h"
#include "machine/machine_profile.h"
#include "machine/program_lines.h"
#include "machine/program_reader.h"
#include "machine/program_report.h"
#include "machine/stream_engine.h"
#include "model/error.h"

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvex::fuzz {

namespace {

// The list is built on the first call and then shared, so a Script may keep a reference to one of
// its entries. The input's first byte picks a machine by its place here, so adding or reordering
// entries changes which machine a saved input runs on.
const std::vector<MachineProfile>& streamedMachines() {
    static const std::vector<MachineProfile> machines = [] {
        std::vector<MachineProfile> m;
        for (const char* name : {"grbl-mega-5x", "grblhal", "fluidnc", "marlin"})
            m.push_back(builtInMachine(name));
        MachineProfile small = builtInMachine("grbl-mega-5x");
        small.stream.rxBuffer = 64; // a buffer a few lines fill
        m.push_back(small);
        return m;
    }();
    return machines;
}

// Lines of every kind a program has: heat, a dwell, moves of varying length, the end.
std::vector<ProgramLine> scriptProgram(const MachineProfile& profile) {
    std::vector<ProgramLine> lines;
    auto add = [&](std::string text, double seconds) {
        // The size is read before the line goes in, so numbering starts at 1.
        lines.push_back({std::move(text), lines.size() + 1, seconds});
    };
    add("G21", 0);
    add(heatOnLine(profile), 0);
    add("G4 P2", 2);
    // Move texts run from 13 to 22 characters, so the buffer fills unevenly: i = 0 gives "G1 X0 Y1
    // F600", i = 10 gives X105. No two moves share a text, which lets line() tell a repeated move
    // from the next one. Their times cycle through 0, 0.1, 0.2 and 0.3 s.
    for (int i = 0; i < 24; ++i)
        add("G1 X" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 9), '5') +
                " Y1 F600",
            0.1 * (i % 4));
    add("G4 P30", 30);
    add(profile.heatOff, 0);
    add("M2", 0);
    return lines;
}

// Controller lines worth sending whole, besides the script's own bytes.
constexpr std::array<std::string_view, 24> kCanned = {
    "ok\r\n",
    "ok\n",
    "error:20\r\n",
    "error:1e300\r\n",
    "ALARM:1\r\n",
    "<Idle|MPos:0.000,0.000,0.000,0.000|Bf:15,128|FS:0,0>\r\n",
    "<Run|MPos:1.000,2.000,3.000,4.000|Bf:15,20|FS:600,0>\r\n",
    "<Hold:0|MPos:1,2,3,4>\r\n",
    "<Idle|MPos:0,0,0,0|Bf:15,2147483647>\r\n",
    "<Alarm|MPos:0,0,0,0>\r\n",
    "[OPT:V,15,128]\r\n",
    "[OPT:V,15,1280]\r\n",
    "[VER:1.1h.20190825:]\r\n",
    "\r\nGrbl 1.1h ['$' for help]\r\n",
    "[MSG:Reset to continue]\r\n",
    "start\n",
    "echo:busy: processing\n",
    "Resend: 1\n",
    "Resend: 99999999999999999999\n",
    "Error:checksum mismatch, Last Line: 1\n",
    "echo:Unknown command: \"G5\"\n",
    "X:0.00 Y:0.00 Z:0.00 U:0.00 V:0.00 E:0.00 Count X:0 Y:0 Z:0\n",
    "garbage\r\n",
    "x",
};

// These are single bytes written without a line end. Left in the text, one would stick to the
// front of the next line and make its comparison with the program fail.
bool realTime(char c) {
    return c == kGrblStatusQuery || c == kGrblFeedHold || c == kGrblCycleStart ||
           c == kGrblSoftReset || c == kGrblSpindleStop;
}

// One run of a script against one engine, on a simulated clock. What the engine returns goes
// through wrote(), which rebuilds lines and judges their order, and check() then looks at the
// engine's own figures. Once broken_ is set, later calls leave it alone and run() stops.
class Script {
  public:
    Script(std::string_view data, const MachineProfile& profile)
        : data_(data), profile_(profile), engine_(profile), program_(scriptProgram(profile)) {
        // Lines the engine may send besides the program's. The heat lines are in both: line()
        // tries the program first, so they advance it when due and are merely allowed at other
        // times.
        for (const std::string& own :
             {std::string("$I"), std::string(""), std::string("M110 N0"), std::string("M114"),
              std::string("M400"), std::string("M410"), profile.heatOff, heatOnLine(profile)})
            own_.insert(own);
    }

    std::string run() {
        wrote(engine_.open(now_));
        // Connected and idle, most times, so that the program goes.
        if (profile_.stream.protocol == StreamProtocol::Grbl) {
            // Entry 5 is the idle status report. Taken by position, it ties this opening to the
            // order of kCanned, as do the canned lines that step() picks by index.
            call(kCanned[5]);
            // The controller reports the profile's own buffer size, such as [OPT:V,15,64] for the
            // small machine.
            call("[VER:1.1h.20190825:]\r\n[OPT:V,15," + std::to_string(profile_.stream.rxBuffer) +
                 "]\r\nok\r\n");
        } else {
            call("ok\n");
            call("X:0.00 Y:0.00 Z:0.00 U:0.00 V:0.00 E:0.00\nok\n");
        }
        startProgram();
        while (broken_.empty() && at_ < data_.size())
            step(next());
        // With nothing more from the controller, every stream ends: a stop or silence.
        for (int i = 0; i < 1600 && broken_.empty(); ++i) {
            // 1600 ticks of half a second make 800 s, far beyond the 35.6 s that the program's
            // lines add up to.
            now_ += 0.5;
            wrote(engine_.tick(now_));
            check();
        }
        const StreamPhase phase = engine_.phase();
        if (broken_.empty() && (phase == StreamPhase::Streaming || phase == StreamPhase::Holding ||
                                phase == StreamPhase::Stopping))
            broken_ = "the stream never ended: " + streamPhaseName(phase);
        return broken_;
    }

  private:
    // Past the end it gives 0, so an operation cut short by the end of the script still has
    // operands.
    unsigned char next() {
        return at_ < data_.size() ? static_cast<unsigned char>(data_[at_++]) : 0;
    }

    void step(unsigned char op) {
        // Remainders 8 and 9 both fall to the default, so raw bytes, canned lines and status
        // reports with scripted free space get two values in ten each.
        switch (op % 10) {
        case 0:
        case 1: { // bytes of the script as the controller's
            // A length byte of 0 asks for one byte and 255 for 256. The piece need not end at a
            // line end, so the engine also meets lines split between calls.
            const std::size_t n = std::min<std::size_t>(next() + 1u, data_.size() - at_);
            const std::string_view bytes = data_.substr(at_, n);
            at_ += n;
            call(bytes);
            break;
        }
        case 2:
        case 3: // one whole canned line
            call(kCanned[next() % kCanned.size()]);
            break;
        case 4: // an ok for each line the engine may be waiting on
            // One to eight replies, each its own call with its own check, whether or not that many
            // lines are waiting.
            for (unsigned n = next() % 8 + 1; n-- > 0;)
                call(profile_.stream.protocol == StreamProtocol::Grbl ? "ok\r\n" : "ok\n");
            break;
        case 5: // time passes
            // Up to 2.55 s at a time.
            now_ += next() * 0.01;
            wrote(engine_.tick(now_));
            check();
            break;
        case 6: // a long while
            // Up to 127.5 s, enough to pass the 30 s dwell in one jump.
            now_ += next() * 0.5;
            wrote(engine_.tick(now_));
            check();
            break;
        case 7:
            request(next());
            break;
        default: { // a status report with the free bytes the script gives
            // From 0 to 1020 in steps of 4, so the report can claim more free space than the small
            // machine's 64 bytes.
            const unsigned free = next() * 4u;
            call("<" + std::string(next() % 2 ? "Idle" : "Run") + "|MPos:0,0,0,0|Bf:15," +
                 std::to_string(free) + ">\r\n");
            break;
        }
        }
    }

    // The operator: stop, pause and resume, another program, a command.
    void request(unsigned char which) {
        // A refused request throws before wrote() sees any output, and check() still runs
        // afterwards. Only Error counts as a refusal; other exceptions leave the harness.
        try {
            switch (which % 6) {
            case 0:
                wrote(engine_.stop(now_));
                break;
            case 1:
                wrote(engine_.hold(now_));
                break;
            case 2:
                wrote(engine_.resume(now_));
                break;
            case 3:
                startProgram();
                break;
            case 4:
                // line() lets this exact text through by name, so the two must change together.
                wrote(engine_.command("G0 X1", now_));
                break;
            default:
                wrote(engine_.heatTest(1, now_));
                break;
            }
        } catch (const Error&) {
            // a refusal changes nothing
        }
        check();
    }

    void startProgram() {
        try {
            // The records are reset only once send() has accepted, since a refusal leaves the
            // earlier program's lines still to be followed. They must be reset before wrote(),
            // because the output may already hold the new program's first lines.
            const std::string out = engine_.send(program_, now_);
            expected_ = 0;
            numberedSends_.clear();
            wrote(out);
        } catch (const Error&) {
        }
        check();
    }

    void call(std::string_view bytes) {
        wrote(engine_.received(bytes, now_));
        check();
    }

    // Every line the engine writes: grbl's program lines once each and in order; Marlin's
    // numbered lines in order, each again only as often as the resend limit allows.
    void wrote(const std::string& out) {
        for (const char c : out) {
            // Only Grbl output is filtered; for Marlin these characters are ordinary text.
            if (profile_.stream.protocol == StreamProtocol::Grbl && realTime(c))
                continue;
            if (c != '\n') {
                partial_ += c;
                continue;
            }
            // Text without its line end waits in partial_ for a later call to finish it; the
            // exchange empties it for the next line.
            line(std::exchange(partial_, {}));
        }
    }

    void line(const std::string& text) {
        if (!broken_.empty())
            return;
        // Marlin's numbered lines are judged by number alone, not against the program's text. "N12
        // G1 X5" has its space at 3, so the two characters after the N give 12.
        if (profile_.stream.protocol == StreamProtocol::Marlin && text.starts_with("N")) {
            const std::size_t space = text.find(' ');
            const long n = std::stol(text.substr(1, space - 1));
            const int sends = ++numberedSends_[n];
            // The first sending plus kMostResends repeats are allowed.
            if (sends > 1 + kMostResends)
                broken_ =
                    "line N" + std::to_string(n) + " sent " + std::to_string(sends) + " times";
            // N1 needs no predecessor. The lookup uses find, since indexing would insert the
            // missing number and make it look sent.
            if (n > 1 && numberedSends_.find(n - 1) == numberedSends_.end())
                broken_ = "line N" + std::to_string(n) + " sent before N" + std::to_string(n - 1);
            return;
        }
        // Only the next line due matches. After "G1 X0 Y1 F600" the program expects X15, so a
        // second X0 falls through to the test below and is reported for Grbl.
        if (expected_ < program_.size() && text == program_[expected_].text) {
            ++expected_;
            return;
        }
        if (profile_.stream.protocol == StreamProtocol::Grbl && own_.count(text) == 0 &&
            text != "G0 X1")
            broken_ = "a line sent out of turn or twice: \"" + text + "\"";
    }

    void check() {
        if (!broken_.empty())
            return;
        const StreamProgress p = engine_.progress(now_);
        if (p.acknowledged > p.sent || p.sent > p.total)
            broken_ = "progress out of order: sent " + std::to_string(p.sent) + ", acknowledged " +
                      std::to_string(p.acknowledged) + " of " + std::to_string(p.total);
        // A controller may claim a larger buffer, as the canned [OPT:V,15,1280] does to the
        // 64-byte machine; believing it would let the engine overfill the real one.
        if (engine_.receiveBuffer() > profile_.stream.rxBuffer)
            broken_ = "a receive buffer of " + std::to_string(engine_.receiveBuffer()) +
                      " believed, over the profile's " + std::to_string(profile_.stream.rxBuffer);
        // One byte of the buffer stays free: with 64 bytes, at most 63 may be in flight.
        if (profile_.stream.protocol == StreamProtocol::Grbl &&
            engine_.bytesInFlight() > engine_.receiveBuffer() - 1)
            broken_ = std::to_string(engine_.bytesInFlight()) + " bytes in flight, over the " +
                      std::to_string(engine_.receiveBuffer()) + "-byte buffer";
        if (!std::isfinite(p.elapsed) || !std::isfinite(p.remaining) || p.remaining < 0)
            broken_ = "progress times not finite";
    }

    std::string_view data_;
    std::size_t at_ = 0;
    // A reference, so the profile must outlive the Script.
    const MachineProfile& profile_;
    StreamEngine engine_;
    std::vector<ProgramLine> program_;
    std::set<std::string> own_;
    // Simulated seconds, which never go back.
    double now_ = 0;
    std::string partial_;
    // Index in program_ of the next line due; it equals the size once all have gone.
    std::size_t expected_ = 0;
    // How often each line number has gone out since the last accepted start.
    std::map<long, int> numberedSends_;
    std::string broken_;
};

} // namespace

std::string exerciseStreamEngine(std::string_view data) {
    if (data.empty())
        return {};
    const auto& machines = streamedMachines();
    // The cast keeps a byte above 127 from becoming a negative index: 132 % 5 picks entry 2,
    // fluidnc.
    const MachineProfile& profile = machines[static_cast<unsigned char>(data[0]) % machines.size()];
    return Script(data.substr(1), profile).run();
}

std::string exerciseProgramLines(std::string_view data) {
    for (const MachineProfile& profile : streamedMachines()) {
        std::vector<ProgramLine> lines;
        try {
            lines = programLines(data, profile);
        } catch (const Error&) {
            // A refusal by one machine does not end the test; the others still get the same text.
            continue; // refused with the program's own error
        }
        const std::size_t limit = streamLineLimit(profile, profile.stream.rxBuffer);
        std::size_t last = 0;
        for (const ProgramLine& l : lines) {
            if (l.text.empty() || l.text.size() > limit)
                return "line " + std::to_string(l.number) + " of " + std::to_string(l.text.size()) +
                       " characters for a limit of " + std::to_string(limit);
            // A line end inside the text would reach the controller as two lines, and its replies
            // would no longer match the lines counted.
            if (l.text.find_first_of("\r\n") != std::string::npos)
                return "line " + std::to_string(l.number) + " holds a line end";
            // Numbers must rise strictly from 1 or more, but may leave gaps.
            if (l.number <= last)
                return "line numbers out of order at " + std::to_string(l.number);
            last = l.number;
            if (!std::isfinite(l.seconds) || l.seconds < 0)
                return "line " + std::to_string(l.number) + " takes " + std::to_string(l.seconds) +
                       " s";
        }
    }
    return {};
}

std::string exerciseProgramReader(std::string_view data) {
    for (const std::string& name : builtInMachineNames()) {
        const MachineProfile profile = builtInMachine(name);
        ReadProgram read;
        try {
            read = readProgram(data, "fuzz.ngc", profile);
        } catch (const Error&) {
            continue; // refused with the program's own error
        }
        const std::size_t n = read.toolpath.size();
        // A program that reads must give at least one step, and the vectors are checked first
        // because the loop below indexes them by step.
        if (n == 0 || read.lineOf.size() != n || read.heatOn.size() != n ||
            read.rapid.size() != n || read.startKnown.size() != n)
            return name + ": " + std::to_string(n) + " steps and index vectors of other sizes";
        // Step 0 has no step before it; only its line number is used, for comparison with step 1.
        for (std::size_t i = 1; i < n; ++i) {
            const TVertex& v = read.toolpath[i];
            if (!std::isfinite(v.T) || v.T < 0)
                return name + ": step " + std::to_string(i) + " takes " + std::to_string(v.T) +
                       " s";
            // Equal line numbers pass, since one program line may make several steps.
            if (read.lineOf[i] < read.lineOf[i - 1] || read.lineOf[i] == 0)
                return name + ": step " + std::to_string(i) + " on line " +
                       std::to_string(read.lineOf[i]) + " out of order";
        }
        try {
            // The text is thrown away: the call is made only to see that reporting finishes or
            // fails with an Error.
            reportText(reportProgram(read, profile, Block{0, 100, 0, 100}));
        } catch (const Error&) {
            // The machine's checks may refuse what a profile cannot write (a position past
            // its decimals' range): a message, not a crash.
        }
    }
    return {};
}

} // namespace korvex::fuzz
