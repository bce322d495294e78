// How a failure's place reads before its reason, and how an outer layer adds to it.
#include "model/error.h"

#include "model/number_text.h"

namespace korvex {

void Place::fillFrom(const Place& outer) {
    // A line and column belong to their file: an error of another file keeps its own.
    if (file.empty()) {
        file = outer.file;
        line = outer.line;
        column = outer.column;
        fileOfPart = outer.fileOfPart;
    } else if (file == outer.file && !line) {
        line = outer.line;
        column = outer.column;
    }
    if (side.empty())
        side = outer.side;
    if (!part && partTitle.empty()) {
        part = outer.part;
        partTitle = outer.partTitle;
        if (!slot)
            slot = outer.slot;
    }
    if (stage.empty())
        stage = outer.stage;
    if (!step)
        step = outer.step;
    if (field.empty())
        field = outer.field;
    if (key.empty()) {
        key = outer.key;
        keyOpens = outer.keyOpens;
    }
}

namespace {

// "FILE:LINE:COLUMN: ", as far as each is known.
std::string fileWords(const Place& p) {
    if (p.file.empty())
        return {};
    std::string text = p.file;
    if (p.line) {
        text += ':' + integerText(*p.line);
        if (p.column)
            text += ':' + integerText(*p.column);
    }
    return text + ": ";
}

// The place's words with `slotWord` naming a slot ("slot" in the core's words, "Slot" where a
// form's label follows) and the key, quoted, when the reason reads after it.
std::string placeWords(const Place& p, const char* slotWord, bool quoteKey) {
    std::string text;
    if (!p.fileOfPart)
        text += fileWords(p);
    if (!p.side.empty())
        text += p.side + ": ";
    if (!p.partTitle.empty())
        text += p.partTitle + ": ";
    else if (p.part)
        text += "Part " + integerText(static_cast<std::int64_t>(*p.part) + 1) + ": ";
    if (p.slot)
        text += slotWord + (' ' + integerText(static_cast<std::int64_t>(*p.slot) + 1)) + ": ";
    if (p.fileOfPart)
        text += fileWords(p);
    if (!p.stage.empty())
        text += p.stage + ": ";
    if (p.step)
        text += "Step " + integerText(*p.step) + ": ";
    if (!p.field.empty())
        text += p.field + ": ";
    if (quoteKey && p.keyOpens && !p.key.empty())
        text += '"' + p.key + "\" ";
    return text;
}

} // namespace

std::string placeText(const Place& p) {
    return placeWords(p, "slot", true);
}

std::string formText(const Error& e, std::string_view label) {
    if (label.empty())
        return e.detailed();
    std::string text = placeWords(e.place(), "Slot", false);
    text += label;
    text += ": ";
    return text + e.detailedReason();
}

void Error::render() {
    const std::string place = placeText(place_);
    message_ = place + reason_;
    if (detailedReason_)
        detailed_ = place + *detailedReason_;
    else
        detailed_.reset();
}

} // namespace korvex
