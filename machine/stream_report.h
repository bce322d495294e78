// What a stream says to the operator, in the machine panel and korvex-cli alike: durations, the
// progress line, the heat, and how a program ended.
#pragma once

#include "machine/stream_engine.h"

#include <string>

namespace korvex {

// "0:05", "12:34", "1:02:05": whole seconds, hours only where there are any.
std::string durationText(double seconds);

// "Sent 120/310, acknowledged 112/310 (36 %), elapsed 1:05, remaining 3:40".
std::string progressText(const StreamProgress& progress);

} // namespace korvex
