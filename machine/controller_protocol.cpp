// What the engine and its protocols share, and the choice of protocol by the profile.
#include "machine/controller_protocol.h"

#include "machine/grbl_protocol.h"
#include "machine/marlin_protocol.h"
#include "model/number_text.h"

namespace korvex {

// Summed afresh on each call, so there is no running total to keep in step with `inFlight`;
// nothing in flight gives 0.
std::size_t StreamLink::inFlightBytes() const {
    std::size_t bytes = 0;
    for (const SentLine& f : inFlight)
        bytes += f.bytes;
    return bytes;
}

std::string programLineTitle(const std::vector<ProgramLine>& lines, std::size_t index) {
    // Covers an index equal to the size, just past the last line, and so any index into an empty
    // program.
    if (index >= lines.size())
        return "the program's end";
    return "Line " + integerText(static_cast<std::int64_t>(lines[index].number)) + " (" +
           lines[index].text + ")";
}

std::unique_ptr<ControllerProtocol> makeProtocol(const MachineProfile& profile) {
    switch (profile.stream.protocol) {
    case StreamProtocol::Grbl:
        return std::make_unique<GrblProtocol>(profile);
    case StreamProtocol::Marlin:
        return std::make_unique<MarlinProtocol>(profile);
    case StreamProtocol::None:
        break;
    }
    // Reached for None, so a caller must test the result for null before using it.
    return nullptr;
}

} // namespace korvex
