// A fake grbl or Marlin controller on a pseudo-terminal, for korvex-cli send's end-to-end tests.
// It prints the terminal's path, then answers as the real controllers do: grbl's receive buffer
// (an overflow ends it with status 3), real-time bytes, status reports, errors and alarms;
// Marlin's numbered lines, checksums and resends. --log writes what it took, one line each.
// Misbehaviours on request: an ok too many, a buffer size reported larger than it is, noise
// glued to an ok or sent for ever in place of answers, a heat off never answered, a Marlin that
// asks for every line again. A Marlin refuses M154 as unknown unless --auto-report, with which
// it sends its position every M154 S<seconds>. --at starts the axes where a stopped cut left them.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    bool marlin = false;
    long buffer = 128;
    long lineMs = 2;
    long errorAt = 0;
    long alarmAt = 0;
    bool startInAlarm = false;
    long hangAfter = 0;
    long exitAfter = 0;
    long corrupt = 0;
    long extraOkAt = 0;   // the line answered with two oks
    long optBuffer = 0;   // the receive buffer $I reports, where it is not the real one
    long reportFree = -1; // the free bytes every status report claims, and one report after $I
    long noiseAt = 0;     // the line whose ok comes glued to noise
    long noiseBytes = 4096;
    long babbleAfter = 0; // after this many lines: no answers, an 'x' every 50 ms
    long floodAfter = 0;  // after this many lines: no answers, lines of noise as fast as it can
    bool muteAfterReset = false; // after a reset: lines taken, never answered; status still
    bool noBanner = false;       // a reset prints no banner: nothing says it has happened
    bool resendAlways = false;   // Marlin: every numbered line is asked for again
    bool autoReport = false;     // Marlin: built with position reports of its own (M154)
    long timeLimit = 60;         // seconds: a test that forgets its fake does not leave it running
    std::string log;
    bool logStatus = false;
    std::vector<double> at; // where the axes start: a wire left where a stopped cut left it
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "fake_controller: %s\n", why);
    std::exit(2);
}

long number(const char* text) {
    long value = 0;
    const std::string_view t(text);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || value < 0)
        usage("a whole number expected");
    return value;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc)
                usage("an option needs its value");
            return argv[++i];
        };
        if (a == "--protocol") {
            const std::string_view p = next();
            if (p != "grbl" && p != "marlin")
                usage("--protocol takes grbl or marlin");
            o.marlin = p == "marlin";
        } else if (a == "--buffer") {
            o.buffer = number(next());
        } else if (a == "--line-ms") {
            o.lineMs = number(next());
        } else if (a == "--error-at") {
            o.errorAt = number(next());
        } else if (a == "--alarm-at") {
            o.alarmAt = number(next());
        } else if (a == "--start-in-alarm") {
            o.startInAlarm = true;
        } else if (a == "--hang-after") {
            o.hangAfter = number(next());
        } else if (a == "--exit-after") {
            o.exitAfter = number(next());
        } else if (a == "--corrupt") {
            o.corrupt = number(next());
        } else if (a == "--extra-ok-at") {
            o.extraOkAt = number(next());
        } else if (a == "--opt-buffer") {
            o.optBuffer = number(next());
        } else if (a == "--report-free") {
            o.reportFree = number(next());
        } else if (a == "--noise-at") {
            o.noiseAt = number(next());
        } else if (a == "--noise-bytes") {
            o.noiseBytes = number(next());
        } else if (a == "--babble-after") {
            o.babbleAfter = number(next());
        } else if (a == "--flood-after") {
            o.floodAfter = number(next());
        } else if (a == "--mute-after-reset") {
            o.muteAfterReset = true;
        } else if (a == "--no-banner") {
            o.noBanner = true;
        } else if (a == "--resend-always") {
            o.resendAlways = true;
        } else if (a == "--auto-report") {
            o.autoReport = true;
        } else if (a == "--time-limit") {
            o.timeLimit = number(next());
        } else if (a == "--log") {
            o.log = next();
        } else if (a == "--at") {
            std::string_view list = next();
            while (!list.empty()) {
                const std::size_t comma = std::min(list.find(','), list.size());
                double value = 0;
                const auto [end, ec] = std::from_chars(list.data(), list.data() + comma, value);
                if (ec != std::errc() || end != list.data() + comma)
                    usage("--at takes numbers separated by commas");
                o.at.push_back(value);
                list.remove_prefix(std::min(comma + 1, list.size()));
            }
        } else if (a == "--log-status") {
            o.logStatus = true;
        } else {
            usage("unknown option");
        }
    }
    if (o.buffer < 2)
        usage("--buffer must be at least 2");
    return o;
}

std::string fixed3(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return std::string(text, end.ptr);
}

std::string fixed2(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

std::string whole(long value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

class Fake {
  public:
    Fake(Options o, int master) : o_(std::move(o)), master_(master), alarm_(o_.startInAlarm) {
        if (!o_.log.empty()) {
            log_ = std::fopen(o_.log.c_str(), "w");
            if (!log_)
                usage("the log cannot be written");
        }
        axes_ = o_.marlin ? std::string("XYZUV") : std::string("XYZA");
        position_.assign(axes_.size(), 0.0);
        for (std::size_t i = 0; i < o_.at.size() && i < position_.size(); ++i)
            position_[i] = o_.at[i];
    }

    // Serves until the other side closes the terminal or the time limit; the exit status.
    int serve() {
        const auto limit = Clock::now() + std::chrono::seconds(o_.timeLimit);
        if (!waitForOpen(limit))
            return 5;
        if (o_.marlin) {
            // An Arduino restarts when its port opens: what arrives while it boots is lost.
            const auto booted = Clock::now() + std::chrono::milliseconds(100);
            while (Clock::now() < booted) {
                char junk[256];
                if (::read(master_, junk, sizeof junk) < 0 && errno == EIO)
                    return 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            say("start");
        }
        for (;;) {
            if (Clock::now() >= limit) {
                note("TIME LIMIT");
                return 5;
            }
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 1);
            char bytes[512];
            const ssize_t n = ::read(master_, bytes, sizeof bytes);
            if (n < 0 && errno == EIO)
                return 0; // the other side has closed the terminal
            for (ssize_t i = 0; i < n; ++i)
                byte(static_cast<unsigned char>(bytes[i]));
            work();
            chatter();
        }
    }

  private:
    // After openpty the slave is closed here, so the master reads hang-up until someone opens it.
    bool waitForOpen(Clock::time_point limit) {
        while (Clock::now() < limit) {
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 0);
            if (!(p.revents & POLLHUP))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    long nowMs() const {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }

    void note(std::string_view text) {
        if (!log_)
            return;
        std::fwrite(text.data(), 1, text.size(), log_);
        std::fputc('\n', log_);
        std::fflush(log_);
    }

    void say(std::string_view text) {
        std::string line(text);
        line += o_.marlin ? "\n" : "\r\n";
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t n = ::write(master_, rest.data(), rest.size());
            if (n > 0)
                rest.remove_prefix(static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
        }
    }

    void byte(unsigned char c) {
        if (hung_) {
            logHung(c); // heard, never answered
            return;
        }
        if (!o_.marlin && realTime(c))
            return;
        if (!o_.marlin && c >= 0x80)
            return; // grbl takes extended bytes out of the stream and ignores the unknown ones
        if (!o_.marlin && static_cast<long>(rx_.size()) >= o_.buffer - 1) {
            note("OVERFLOW");
            std::fprintf(stderr, "fake_controller: receive buffer overflow\n");
            std::exit(3);
        }
        rx_ += static_cast<char>(c);
    }

    void logHung(unsigned char c) {
        if (o_.marlin)
            return;
        if (c == '!')
            note("<HOLD>");
        else if (c == 0x18)
            note("<RESET>");
        else if (c == 0x9E)
            note("<SPINDLE-STOP>");
        else if (c == '~')
            note("<RESUME>");
    }

    bool realTime(unsigned char c) {
        switch (c) {
        case '?':
            if (o_.logStatus)
                note("<STATUS>");
            say(status());
            return true;
        case '!':
            note("<HOLD>");
            if (!alarm_)
                hold_ = true;
            return true;
        case '~':
            note("<RESUME>");
            hold_ = false;
            return true;
        case 0x18:
            note("<RESET>");
            reset();
            return true;
        case 0x85:
            note("<JOG-CANCEL>");
            return true;
        case 0x9E:
            note("<SPINDLE-STOP>");
            return true;
        default:
            return false;
        }
    }

    // The babbling and flooding modes: noise in place of answers.
    void chatter() {
        if (babbling_ && nowMs() - lastChatter_ >= 50) {
            lastChatter_ = nowMs();
            raw("x");
        } else if (flooding_) {
            raw("\x7f#garbage@@\xfe noise " + whole(nowMs()) + "\r\n");
        }
    }

    void raw(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n > 0)
                bytes.remove_prefix(static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else if (n < 0 && errno == EAGAIN)
                return; // the other side is not reading: drop the rest
        }
    }

    bool lineWaiting() const { return rx_.find_first_of("\r\n") != std::string::npos; }

    bool running() const { return lineWaiting() || nowMs() < busyUntil_; }

    std::string status() {
        const std::string state = alarm_ ? "Alarm" : hold_ ? "Hold:0" : running() ? "Run" : "Idle";
        std::string s = "<" + state + "|MPos:";
        for (std::size_t i = 0; i < position_.size(); ++i)
            s += (i ? "," : "") + fixed3(position_[i]);
        const long free =
            o_.reportFree >= 0 ? o_.reportFree : o_.buffer - static_cast<long>(rx_.size());
        s += "|Bf:15," + whole(free) + "|FS:0,0";
        // grbl sends its work offset in its first report and then every tenth or so.
        if (reports_++ % 10 == 0) {
            s += "|WCO:";
            for (std::size_t i = 0; i < position_.size(); ++i)
                s += (i ? "," : "") + fixed3(0);
        }
        return s + ">";
    }

    void reset() {
        // A reset in motion loses the position: grbl raises an alarm.
        if (!alarm_ && !hold_ && running()) {
            say("ALARM:3");
            alarm_ = true;
        }
        rx_.clear();
        hold_ = false;
        busyUntil_ = 0;
        muted_ = o_.muteAfterReset;
        reports_ = 0;
        if (o_.noBanner)
            return;
        say("");
        say("Grbl 1.1h ['$' for help]");
        if (alarm_)
            say("[MSG:'$H'|'$X' to unlock]");
    }

    // Lines taken out of the buffer one at a time at the line pace.
    void work() {
        if (o_.marlin) {
            marlinWork();
            return;
        }
        while (!hung_ && !hold_ && lineWaiting() && nowMs() >= busyUntil_) {
            const std::size_t end = rx_.find_first_of("\r\n");
            const std::string text = rx_.substr(0, end);
            rx_.erase(0, end + 1);
            busyUntil_ = nowMs() + o_.lineMs;
            grblLine(text);
        }
    }

    void move(std::string_view text) {
        // Axis words of any line: enough for the fake's reports.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t axis = axes_.find(text[i]);
            if (axis == std::string::npos || i + 1 >= text.size())
                continue;
            double value = 0;
            const auto [end, ec] =
                std::from_chars(text.data() + i + 1, text.data() + text.size(), value);
            if (ec == std::errc())
                position_[axis] = value;
            i = static_cast<std::size_t>(end - text.data()) - 1;
        }
    }

    void counted() {
        ++lines_;
        if (o_.babbleAfter && lines_ == o_.babbleAfter) {
            note("BABBLE");
            hung_ = babbling_ = true;
        }
        if (o_.floodAfter && lines_ == o_.floodAfter) {
            note("FLOOD");
            hung_ = flooding_ = true;
        }
        if (o_.hangAfter && lines_ == o_.hangAfter) {
            note("HANG");
            hung_ = true;
        }
        if (o_.exitAfter && lines_ == o_.exitAfter) {
            note("EXIT");
            ::close(master_);
            std::exit(0);
        }
    }

    void grblLine(const std::string& text) {
        note(text);
        if (muted_)
            return; // taken, never answered
        if (text.starts_with("$")) {
            if (text == "$I") {
                say("[VER:1.1h.20190825:]");
                say("[OPT:V,15," + whole(o_.optBuffer ? o_.optBuffer : o_.buffer) + "]");
                if (o_.reportFree >= 0) {
                    say("ok");
                    say(status()); // as if asked at that moment
                    return;
                }
            } else if (text == "$X") {
                alarm_ = false;
                say("[MSG:Caution: Unlocked]");
            } else if (text == "$H") {
                alarm_ = false;
                position_.assign(axes_.size(), 0.0);
            }
            say("ok");
            return;
        }
        if (text.empty()) {
            say("ok");
            return;
        }
        if (alarm_) {
            say("error:9"); // G-code is locked out in alarm
            return;
        }
        const long n = lines_ + 1;
        if (n == o_.alarmAt) {
            say("ALARM:1");
            say("[MSG:Reset to continue]");
            rx_.clear();
            alarm_ = true;
            busyUntil_ = 0;
            counted();
            return;
        }
        if (n == o_.errorAt) {
            say("error:20");
        } else {
            move(text);
            if (n == o_.noiseAt)
                raw(std::string(static_cast<std::size_t>(o_.noiseBytes), 'N'));
            say("ok");
            if (n == o_.extraOkAt)
                say("ok");
        }
        counted();
    }

    // ------------------------------------------------------------ Marlin

    // Marlin's auto-report comes from its idle loop: between lines and while one is worked on.
    void marlinWork() {
        if (reportMs_ > 0 && nowMs() - lastReport_ >= reportMs_) {
            lastReport_ = nowMs();
            say(positionReport());
        }
        if (pending_) {
            if (nowMs() < busyUntil_) {
                // Marlin's keep-alive while a command takes long.
                if (nowMs() - lastBusy_ >= 2000) {
                    say("echo:busy: processing");
                    lastBusy_ = nowMs();
                }
                return;
            }
            for (const std::string& a : answer_)
                say(a);
            answer_.clear();
            pending_ = false;
            counted();
        }
        if (hung_ || !lineWaiting())
            return;
        const std::size_t end = rx_.find_first_of("\r\n");
        std::string text = rx_.substr(0, end);
        rx_.erase(0, end + 1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        if (text.empty())
            return;
        answer_.clear();
        marlinLine(text);
        pending_ = true;
        busyUntil_ = lastBusy_ = nowMs();
        busyUntil_ += o_.lineMs;
    }

    void resend(std::string_view error) {
        answer_.push_back("Error:" + std::string(error) + ", Last Line: " + whole(last_));
        answer_.push_back("Resend: " + whole(last_ + 1));
        answer_.push_back("ok");
    }

    void marlinLine(std::string text) {
        if (text.front() == 'N') {
            long n = 0;
            const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
            const std::size_t star = text.find('*');
            if (ec != std::errc() || star == std::string::npos) {
                resend("No Checksum with line number");
                return;
            }
            int sum = 0;
            for (std::size_t i = 0; i < star; ++i)
                sum ^= static_cast<unsigned char>(text[i]);
            int given = -1;
            std::from_chars(text.data() + star + 1, text.data() + text.size(), given);
            if (o_.corrupt && n == o_.corrupt && !corrupted_) {
                corrupted_ = true;
                given = sum ^ 1; // the line arrived damaged
            }
            if (given != sum || (o_.resendAlways && !text.starts_with("N0 "))) {
                if (o_.resendAlways)
                    note("RESEND");
                resend("checksum mismatch");
                return;
            }
            std::string command(end, static_cast<const char*>(text.data() + star));
            while (!command.empty() && command.front() == ' ')
                command.erase(0, 1);
            if (command.starts_with("M110")) {
                last_ = n;
            } else if (n != last_ + 1) {
                resend("Line Number is not Last Line Number+1");
                return;
            } else {
                last_ = n;
            }
            text = command;
        } else if (text.starts_with("M110")) {
            const std::size_t at = text.find('N', 4);
            long n = 0;
            if (at != std::string::npos)
                std::from_chars(text.data() + at + 1, text.data() + text.size(), n);
            last_ = n;
        }
        note(text);
        marlinCommand(text);
    }

    void marlinCommand(const std::string& text) {
        static const std::vector<std::string_view> known = {
            "G0", "G1", "G4",   "G90",  "G91",  "G21",  "G20", "G93", "G94", "G28",
            "M3", "M5", "M400", "M410", "M110", "M114", "M17", "M18", "M84"};
        const std::size_t space = text.find(' ');
        const std::string_view word = std::string_view(text).substr(0, space);
        bool isKnown = o_.autoReport && word == "M154";
        for (std::string_view k : known)
            isKnown = isKnown || word == k;
        if (!isKnown) {
            answer_.push_back("echo:Unknown command: \"" + text + "\"");
            answer_.push_back("ok");
            return;
        }
        if (word == "G0" || word == "G1")
            move(text.substr(word.size()));
        if (word == "G28")
            position_.assign(axes_.size(), 0.0);
        if (word == "M114")
            answer_.push_back(positionReport());
        if (word == "M154") {
            const std::size_t s = text.find('S');
            long seconds = 0;
            if (s != std::string::npos)
                std::from_chars(text.data() + s + 1, text.data() + text.size(), seconds);
            reportMs_ = seconds * 1000;
            lastReport_ = nowMs();
        }
        answer_.push_back("ok");
    }

    std::string positionReport() const {
        std::string report;
        for (std::size_t i = 0; i < axes_.size(); ++i)
            report += std::string(1, axes_[i]) + ":" + fixed2(position_[i]) + " ";
        return report + "E:0.00 Count X:0 Y:0 Z:0";
    }

    Options o_;
    int master_;
    std::FILE* log_ = nullptr;
    Clock::time_point start_ = Clock::now();
    std::string rx_;
    std::string axes_;
    std::vector<double> position_;
    long reports_ = 0; // status reports sent
    bool alarm_ = false;
    bool hold_ = false;
    bool hung_ = false;
    bool babbling_ = false;
    bool flooding_ = false;
    bool muted_ = false;
    long lastChatter_ = 0;
    long busyUntil_ = 0;
    long lines_ = 0; // program lines taken ($ commands aside)
    // Marlin
    long last_ = 0;
    bool corrupted_ = false;
    bool pending_ = false;
    long lastBusy_ = 0;
    long reportMs_ = 0; // M154's interval; 0 while off
    long lastReport_ = 0;
    std::vector<std::string> answer_;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    termios raw{};
    ::cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("fake_controller: openpty");
        return 2;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::printf("%s\n", name);
    std::fflush(stdout);
    ::close(slave);
    Fake fake(options, master);
    return fake.serve();
}
