// Streaming over a simulated 115,200-baud line to a grbl controller that answers each line the
// moment it arrives: the program must take no longer than its bytes take on the wire (10 bits a
// byte), within 10 %. Also times the engine itself per line.
#include "bench/ratio_reporter.h"
#include "machine/machine_profile.h"
#include "machine/stream_engine.h"
#include "model/number_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace korvex;

namespace {

constexpr double kBaud = 115200;
constexpr double kByteTime = 10 / kBaud; // a start bit, eight data bits, a stop bit
constexpr double kTickInterval = 0.01;   // how often the CLI's loop calls tick

// Lines as the G-code writer makes them for a four-axis wing: about 45 characters each.
std::vector<ProgramLine> program(std::size_t count) {
    std::vector<ProgramLine> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double a = static_cast<double>(i) * 1e-3;
        lines.push_back({"G1 X" + fixedText(150 + 120 * a, 4) + " Y" + fixedText(60 - a, 4) + " Z" +
                             fixedText(40 + 72 * a, 4) + " A" + fixedText(10 + a, 4) + " F" +
                             fixedText(90 + static_cast<double>(i % 50), 6),
                         i + 1, 0.05});
    }
    return lines;
}

struct Result {
    double streamed = 0; // seconds from send to the controller's idle
    double wire = 0;     // seconds the program's bytes take on the wire
};

// The line, one byte each way per byte time (full duplex); the controller answers a line as its
// line end arrives and a status query at once.
Result simulate(const MachineProfile& profile, const std::vector<ProgramLine>& lines) {
    StreamEngine engine(profile);
    std::string toController = engine.open(0), toHost;
    std::size_t sentAt = 0, answeredAt = 0;
    std::string line;
    std::size_t taken = 0;
    bool started = false;
    double t = 0, nextTick = 0, start = 0;
    const std::string opt =
        "[OPT:V,15," + integerText(static_cast<std::int64_t>(profile.stream.rxBuffer)) + "]\r\n";
    while (engine.outcome() != StreamOutcome::Finished) {
        t += kByteTime;
        if (sentAt < toController.size()) {
            const char c = toController[sentAt++];
            if (c == kGrblStatusQuery) {
                const bool busy = started && taken < lines.size();
                toHost +=
                    busy ? "<Run|MPos:0,0,0,0|FS:500,0>\r\n" : "<Idle|MPos:0,0,0,0|FS:0,0>\r\n";
            } else if (c == '\n') {
                if (line == "$I")
                    toHost += opt;
                else if (started)
                    ++taken;
                toHost += "ok\r\n";
                line.clear();
            } else {
                line += c;
            }
        }
        if (answeredAt < toHost.size())
            toController += engine.received(std::string_view(&toHost[answeredAt++], 1), t);
        if (t >= nextTick) {
            toController += engine.tick(t);
            nextTick = t + kTickInterval;
            if (!started && engine.idle()) {
                toController += engine.send(lines, t);
                started = true;
                start = t;
            }
        }
        if (engine.phase() == StreamPhase::Lost)
            throw Error(*engine.failure());
    }
    std::size_t bytes = 0;
    for (const ProgramLine& l : lines)
        bytes += l.text.size() + 1;
    return {t - start, static_cast<double>(bytes) * kByteTime};
}

void BM_StreamOverTheWire(benchmark::State& state) {
    MachineProfile profile = builtInMachine("grbl-mega-5x");
    profile.stream.rxBuffer = static_cast<std::size_t>(state.range(0));
    const std::vector<ProgramLine> lines = program(100'000);
    Result r;
    for (auto _ : state)
        r = simulate(profile, lines);
    state.counters["streamed_s"] = r.streamed;
    state.counters["wire_s"] = r.wire;
    state.counters["ratio"] = r.streamed / r.wire;
}

BENCHMARK(BM_StreamOverTheWire)
    ->Arg(128)
    ->Arg(255)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    korvex::bench::RatioReporter reporter;
    korvex::bench::runBenchmarks(argc, argv, reporter);
    std::printf("\n100,000 lines at 115,200 baud, streamed against the bytes' own time on the wire"
                " (target in brackets):\n");
    for (const long buffer : {128L, 255L}) {
        const std::string key = "BM_StreamOverTheWire/" + std::to_string(buffer);
        const auto streamed = reporter.counters.find(key + ":streamed_s");
        const auto wire = reporter.counters.find(key + ":wire_s");
        if (streamed == reporter.counters.end() || wire == reporter.counters.end())
            continue;
        std::printf("  %3ld-byte buffer  %7.1f s against %7.1f s: %.3f  [<= 1.10]\n", buffer,
                    streamed->second, wire->second, streamed->second / wire->second);
    }
    return 0;
}
