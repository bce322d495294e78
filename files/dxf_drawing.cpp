// The full DXF reader: group code and value pairs of the ENTITIES section into curves in
// millimetres.
#include "files/dxf_drawing.h"

#include "model/error.h"
#include "model/number_text.h"
#include "model/size_limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>

namespace korvex {

namespace {

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Room for a quoted bad line in a message: enough to recognise it.
constexpr std::size_t kQuoteMax = 40;
constexpr double kDegree = std::numbers::pi / 180;

std::string lineText(std::uint64_t line) {
    return "Line " + integerText(static_cast<std::int64_t>(line));
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text.substr(0, kQuoteMax)) +
           (text.size() > kQuoteMax ? "...\"" : "\"");
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

struct UnitName {
    double millimetres;
    const char* name;
};

// $INSUNITS: a drawing unit's length in millimetres and its name; none for unitless (0) and for
// codes this table does not know.
std::optional<UnitName> insunitsUnit(int insunits) {
    constexpr double kInch = 25.4;
    constexpr double kSurveyFoot = 1200.0 / 3937.0 * 1000; // US survey foot: 1200/3937 m
    switch (insunits) {
    case 1:
        return UnitName{kInch, "inches"};
    case 2:
        return UnitName{12 * kInch, "feet"};
    case 3:
        return UnitName{63360 * kInch, "miles"};
    case 4:
        return UnitName{1, "millimetres"};
    case 5:
        return UnitName{10, "centimetres"};
    case 6:
        return UnitName{1000, "metres"};
    case 7:
        return UnitName{1e6, "kilometres"};
    case 8:
        return UnitName{1e-6 * kInch, "microinches"};
    case 9:
        return UnitName{1e-3 * kInch, "mils"};
    case 10:
        return UnitName{36 * kInch, "yards"};
    case 11:
        return UnitName{1e-7, "angstroms"};
    case 12:
        return UnitName{1e-6, "nanometres"};
    case 13:
        return UnitName{1e-3, "microns"};
    case 14:
        return UnitName{100, "decimetres"};
    case 15:
        return UnitName{1e4, "dekametres"};
    case 16:
        return UnitName{1e5, "hectometres"};
    case 17:
        return UnitName{1e12, "gigametres"};
    case 18:
        return UnitName{149597870700e3, "astronomical units"};
    case 19:
        return UnitName{9460730472580800e3, "light years"};
    case 20:
        return UnitName{3.0856775814913673e19, "parsecs"};
    case 21:
        return UnitName{kSurveyFoot, "US survey feet"};
    case 22:
        return UnitName{kSurveyFoot / 12, "US survey inches"};
    case 23:
        return UnitName{3 * kSurveyFoot, "US survey yards"};
    case 24:
        return UnitName{5280 * kSurveyFoot, "US survey miles"};
    default:
        return std::nullopt;
    }
}

UnitName chosenUnit(DrawingUnit unit) {
    switch (unit) {
    case DrawingUnit::Centimetres:
        return {10, "centimetres"};
    case DrawingUnit::Metres:
        return {1000, "metres"};
    case DrawingUnit::Inches:
        return {25.4, "inches"};
    case DrawingUnit::Feet:
        return {304.8, "feet"};
    case DrawingUnit::Header:
    case DrawingUnit::Millimetres:
        break;
    }
    return {1, "millimetres"};
}

// The file as group code and value pairs, counting lines for the messages.
class Groups {
  public:
    explicit Groups(LineReader& lines) : lines_(lines) {}

    // Reads the next pair; false at the end of the file.
    bool next() {
        if (lines_.atEnd())
            return false;
        ++line_;
        const std::string_view codeLine = lines_.readLine();
        if (lines_.lineContinues() || !parseCode(codeLine)) [[unlikely]] {
            // Blank lines after the last pair end a file that leaves out its EOF.
            if (!lines_.lineContinues() && trimmed(codeLine).empty()) {
                expectOnlyBlanks(codeLine);
                return false;
            }
            badCode(codeLine);
        }
        if (lines_.atEnd()) [[unlikely]]
            throw Error(lineText(line_) + ": the group code " + integerText(code_) +
                        " has no value");
        ++line_;
        value_ = lines_.readLine();
        valueTooLong_ = lines_.lineContinues();
        if (valueTooLong_) [[unlikely]]
            skipRest();
        return true;
    }

    int code() const { return code_; }
    // The value as text: empty for a line too long to hold, which is no name this reader needs.
    std::string_view text() const { return valueTooLong_ ? std::string_view() : value_; }
    bool is(std::string_view word) const { return !valueTooLong_ && trimmed(value_) == word; }

    double number() const {
        double d = 0;
        const char* end = value_.data() + value_.size();
        const auto [p, ec] = std::from_chars(value_.data(), end, d);
        if (ec == std::errc() && p == end && std::isfinite(d)) [[likely]]
            return d;
        return numberSlow();
    }

    // A coordinate or a length of the drawing: beyond the largest, no geometry stays exact.
    double coordinate() const {
        const double d = number();
        if (!withinLargestLength(d)) [[unlikely]]
            throw Error(lineText(line_) + ": " + beyondLargestLengthText(d));
        return d;
    }

    int integer() const {
        int i = 0;
        const std::string_view v = valueTooLong_ ? value_ : trimmed(value_);
        const char* end = v.data() + v.size();
        const auto [p, ec] = std::from_chars(v.data(), end, i);
        if (ec != std::errc() || p != end || v.empty() || valueTooLong_)
            badValue("an integer");
        return i;
    }

  private:
    // Group codes are written right-aligned in three columns ("  0", " 10"), or plainly.
    bool parseCode(std::string_view s) {
        const std::string_view t = trimmed(s);
        const char* end = t.data() + t.size();
        const auto [p, ec] = std::from_chars(t.data(), end, code_);
        return ec == std::errc() && p == end && !t.empty();
    }

    [[gnu::noinline]] void badCode(std::string_view codeLine) {
        if (lines_.lineContinues())
            throw Error(lineText(line_) + " is too long");
        if (line_ == 1) {
            if (codeLine.substr(0, kBinarySentinel.size()) == kBinarySentinel)
                throw Error("This is a binary DXF: save it as DXF text (ASCII)");
            if (codeLine.substr(0, kByteOrderMark.size()) == kByteOrderMark &&
                parseCode(codeLine.substr(kByteOrderMark.size())))
                return;
        }
        throw Error(lineText(line_) + ": the group code " + quoted(codeLine) + " is not a number");
    }

    // After a blank group code line: the error naming it unless only blank lines follow.
    [[gnu::noinline]] void expectOnlyBlanks(std::string_view blankLine) {
        const std::string blank(blankLine); // reading on may move the text the view shows
        const std::uint64_t at = line_;
        while (!lines_.atEnd()) {
            const std::string_view line = lines_.readLine();
            if (lines_.lineContinues() || !trimmed(line).empty())
                throw Error(lineText(at) + ": the group code " + quoted(blank) +
                            " is not a number");
        }
    }

    [[gnu::noinline]] void skipRest() {
        while (lines_.lineContinues())
            lines_.readMore();
    }

    // Blanks around the number and a plus sign, which some writers use.
    [[gnu::noinline]] double numberSlow() const {
        std::string_view v = trimmed(value_);
        if (!v.empty() && v.front() == '+')
            v.remove_prefix(1);
        double d = 0;
        const char* end = v.data() + v.size();
        const auto [p, ec] = std::from_chars(v.data(), end, d);
        if (ec != std::errc() || p != end || v.empty() || valueTooLong_ || !std::isfinite(d))
            badValue("a number");
        return d;
    }

    [[noreturn]] void badValue(const char* what) const {
        if (valueTooLong_)
            throw Error(lineText(line_) + " is too long");
        throw Error(lineText(line_) + ": " + quoted(value_) + " is not " + what);
    }

    LineReader& lines_;
    std::uint64_t line_ = 0; // the line last read
    int code_ = 0;
    std::string_view value_;
    bool valueTooLong_ = false;
};

enum class Kind { None, Line, Arc, Circle, Ellipse, LwPolyline, Polyline, Vertex, Spline, Other };

Kind kindOf(std::string_view type) {
    // VERTEX first: a release 12 outline is mostly vertices.
    static constexpr std::pair<std::string_view, Kind> kKinds[] = {{"VERTEX", Kind::Vertex},
                                                                   {"LINE", Kind::Line},
                                                                   {"ARC", Kind::Arc},
                                                                   {"CIRCLE", Kind::Circle},
                                                                   {"LWPOLYLINE", Kind::LwPolyline},
                                                                   {"POLYLINE", Kind::Polyline},
                                                                   {"ELLIPSE", Kind::Ellipse},
                                                                   {"SPLINE", Kind::Spline}};
    for (const auto& [name, kind] : kKinds)
        if (name == type)
            return kind;
    return Kind::Other;
}

// POLYLINE flags (group 70).
constexpr int kClosed = 1;
constexpr int kPolyline3d = 8;
constexpr int kPolygonMesh = 16;
constexpr int kPolyfaceMesh = 64;
// VERTEX flag: a control point of a spline-fit polyline's frame, not a point on the curve.
constexpr int kFrameControlPoint = 16;

// How an entity's plane relates to the drawing's: the extrusion direction of its object
// coordinate system.
enum class Plane { Same, Mirrored, Other };

Plane planeOf(const double (&n)[3]) {
    constexpr double kTiny = 1e-12;
    if (std::abs(n[0]) > kTiny || std::abs(n[1]) > kTiny)
        return Plane::Other;
    return n[2] > 0 ? Plane::Same : Plane::Mirrored;
}

// Builds the entities from the groups of the ENTITIES section.
class EntityReader {
  public:
    explicit EntityReader(Drawing& drawing, std::uint64_t sizeHint)
        : drawing_(drawing), sizeHint_(sizeHint) {}

    // Code 0: the entity before is complete, the one named begins.
    void begin(std::string_view type) {
        finish();
        kind_ = kindOf(type);
        if (inPolyline_ && kind_ != Kind::Vertex)
            finishPolyline(); // SEQEND, or a file that leaves it out
        else if (kind_ == Kind::Vertex && !inPolyline_)
            kind_ = Kind::None; // an INSERT's ATTRIB sequence or a stray vertex
        if (kind_ == Kind::Other) {
            // SEQEND closes a sequence its owner counted; ATTRIB belongs to a counted INSERT.
            if (type != "SEQEND" && type != "ATTRIB")
                ++drawing_.skipped;
            kind_ = Kind::None;
        }
        if (kind_ == Kind::None)
            return;
        if (kind_ == Kind::Vertex) {
            vertex_ = {};
            vertexBulge_ = 0;
            vertexFlags_ = 0;
            return;
        }
        type_ = type;
        layer_.clear();
        normal_[0] = normal_[1] = 0;
        normal_[2] = 1;
        std::fill(std::begin(v_), std::end(v_), 0.0);
        flags_ = 0;
        if (kind_ == Kind::Ellipse) {
            v_[4] = 1;                    // ratio
            v_[6] = 2 * std::numbers::pi; // end parameter
        }
        if (kind_ == Kind::Circle)
            v_[4] = 2 * std::numbers::pi; // the end angle, in radians already
        if (kind_ == Kind::LwPolyline || kind_ == Kind::Polyline)
            poly_ = {};
        if (kind_ == Kind::Spline)
            spline_ = {};
    }

    void group(const Groups& g) {
        switch (kind_) {
        case Kind::None:
        case Kind::Other:
            return;
        case Kind::LwPolyline:
            return lwPolylineGroup(g);
        case Kind::Vertex:
            return vertexGroup(g);
        case Kind::Spline:
            if (splineGroup(g))
                return;
            break;
        default:
            if (simpleGroup(g))
                return;
            break;
        }
        commonGroup(g);
    }

    // The end of the section or file.
    void end() {
        finish();
        if (inPolyline_)
            finishPolyline();
        kind_ = Kind::None;
    }

  private:
    void commonGroup(const Groups& g) {
        switch (g.code()) {
        case 8:
            layer_.assign(g.text());
            break;
        case 210:
        case 220:
        case 230:
            normal_[(g.code() - 210) / 10] = g.number();
            break;
        case 70:
            flags_ = g.integer();
            break;
        default:
            break;
        }
    }

    // LINE: 10/20, 11/21; ARC and CIRCLE: 10/20, 40, 50/51; ELLIPSE: 10/20, 11/21, 40, 41/42.
    // v_ holds them in that order; a CIRCLE's angles stay 0 and 2π.
    bool simpleGroup(const Groups& g) {
        int slot = -1;
        switch (g.code()) {
        case 10:
            slot = 0;
            break;
        case 20:
            slot = 1;
            break;
        case 11:
            slot = 2;
            break;
        case 21:
            slot = 3;
            break;
        case 40:
            slot = kind_ == Kind::Ellipse ? 4 : 2;
            break;
        case 50:
            slot = kind_ == Kind::Arc ? 3 : -1;
            break;
        case 51:
            slot = kind_ == Kind::Arc ? 4 : -1;
            break;
        case 41:
            slot = kind_ == Kind::Ellipse ? 5 : -1;
            break;
        case 42:
            slot = kind_ == Kind::Ellipse ? 6 : -1;
            break;
        default:
            return false;
        }
        // Points and a radius; an ellipse's 40 is its axis ratio, 41 and 42 are angles.
        const int c = g.code();
        const bool length = c == 10 || c == 20 || c == 11 || c == 21 || (c == 40 && slot == 2);
        if (slot >= 0 && kind_ != Kind::Polyline)
            v_[slot] = length ? g.coordinate() : g.number();
        return true;
    }

    void lwPolylineGroup(const Groups& g) {
        switch (g.code()) {
        case 10:
            kept();
            poly_.vertices.push_back({g.coordinate(), 0});
            poly_.bulges.push_back(0);
            return;
        case 20:
            if (!poly_.vertices.empty())
                poly_.vertices.back().y = g.coordinate();
            return;
        case 42:
            if (!poly_.bulges.empty())
                poly_.bulges.back() = g.number();
            return;
        case 90: {
            // The vertex count, to reserve; a false count cannot reserve more than the file holds.
            const auto count = static_cast<std::uint64_t>(std::max(g.integer(), 0));
            const auto room = static_cast<std::size_t>(std::min(count, sizeHint_ / 8));
            poly_.vertices.reserve(room);
            poly_.bulges.reserve(room);
            return;
        }
        default:
            commonGroup(g);
        }
    }

    void vertexGroup(const Groups& g) {
        switch (g.code()) {
        case 10:
            vertex_.x = g.coordinate();
            break;
        case 20:
            vertex_.y = g.coordinate();
            break;
        case 42:
            vertexBulge_ = g.number();
            break;
        case 70:
            vertexFlags_ = g.integer();
            break;
        default:
            break;
        }
    }

    bool splineGroup(const Groups& g) {
        switch (g.code()) {
        case 10:
            kept();
            spline_.controlPoints.push_back({g.coordinate(), 0});
            return true;
        case 20:
            if (!spline_.controlPoints.empty())
                spline_.controlPoints.back().y = g.coordinate();
            return true;
        case 11:
            kept();
            spline_.fitPoints.push_back({g.coordinate(), 0});
            return true;
        case 21:
            if (!spline_.fitPoints.empty())
                spline_.fitPoints.back().y = g.coordinate();
            return true;
        case 40:
            kept();
            spline_.knots.push_back(g.number());
            return true;
        case 41:
            kept();
            spline_.weights.push_back(g.number());
            return true;
        case 71:
            spline_.degree = g.integer();
            return true;
        default:
            return false;
        }
    }

    // The entity read so far is complete.
    void finish() {
        switch (kind_) {
        case Kind::Line:
            emit(LineCurve{{v_[0], v_[1]}, {v_[2], v_[3]}}, true);
            break;
        case Kind::Arc:
            emit(ArcCurve{{v_[0], v_[1]}, v_[2], v_[3] * kDegree, v_[4] * kDegree}, false);
            break;
        case Kind::Circle:
            emit(ArcCurve{{v_[0], v_[1]}, v_[2], v_[3], v_[4]}, false);
            break;
        case Kind::Ellipse:
            emit(EllipseCurve{{v_[0], v_[1]}, {v_[2], v_[3]}, v_[4], v_[5], v_[6]}, false);
            break;
        case Kind::LwPolyline:
            poly_.closed = (flags_ & kClosed) != 0;
            emit(std::move(poly_), false);
            break;
        case Kind::Polyline:
            // Its vertices follow as entities of their own.
            inPolyline_ = true;
            break;
        case Kind::Vertex:
            if ((vertexFlags_ & kFrameControlPoint) == 0) {
                kept();
                poly_.vertices.push_back(vertex_);
                poly_.bulges.push_back(vertexBulge_);
            }
            break;
        case Kind::Spline:
            spline_.closed = (flags_ & kClosed) != 0;
            emit(std::move(spline_), true);
            break;
        case Kind::None:
        case Kind::Other:
            break;
        }
        kind_ = Kind::None;
    }

    void finishPolyline() {
        inPolyline_ = false;
        if ((flags_ & (kPolygonMesh | kPolyfaceMesh)) != 0) {
            ++drawing_.skipped; // a surface, not an outline
            return;
        }
        poly_.closed = (flags_ & kClosed) != 0;
        // A 3D polyline's vertices are in drawing coordinates already.
        emit(std::move(poly_), (flags_ & kPolyline3d) != 0);
    }

    // `inWorld`: the entity's points are in drawing coordinates, whatever its extrusion.
    void emit(Curve curve, bool inWorld) {
        if (isEmpty(curve)) {
            ++drawing_.skipped; // a polyline or spline without points draws nothing
            return;
        }
        if (!inWorld) {
            const Plane plane = planeOf(normal_);
            if (plane == Plane::Other) {
                ++drawing_.skipped; // drawn in a plane across the profile's
                return;
            }
            if (plane == Plane::Mirrored)
                std::visit([](auto& c) { mirror(c); }, curve);
        }
        kept();
        drawing_.entities.push_back({std::move(curve), layer_, type_});
    }

    // One more entity, vertex or spline value held: a stream of valid entities that never ends
    // must stop long before it fills the memory, as an endless stream of bytes does.
    void kept() {
        if (++keptValues_ > kMostDrawingValues)
            throw Error(kDrawingTooLarge);
    }

    static bool isEmpty(const Curve& curve) {
        if (const auto* p = std::get_if<BulgePolyline>(&curve))
            return p->vertices.empty();
        if (const auto* s = std::get_if<SplineCurve>(&curve))
            return s->controlPoints.empty() && s->fitPoints.empty();
        return false;
    }

    // An extrusion of 0,0,-1 makes the object coordinates' x run against the drawing's; the
    // ellipse alone is stored in drawing coordinates, where the extrusion turns its direction.
    static void mirror(LineCurve&) {}
    static void mirror(SplineCurve&) {}
    static void mirror(ArcCurve& a) {
        a.centre.x = -a.centre.x;
        const double start = a.startAngle;
        a.startAngle = std::numbers::pi - a.endAngle;
        a.endAngle = std::numbers::pi - start;
    }
    static void mirror(EllipseCurve& e) {
        const double start = e.startParameter;
        e.startParameter = -e.endParameter;
        e.endParameter = -start;
    }
    static void mirror(BulgePolyline& p) {
        for (Point2& v : p.vertices)
            v.x = -v.x;
        for (double& b : p.bulges)
            b = -b;
    }

    Drawing& drawing_;
    std::size_t keptValues_ = 0;
    std::uint64_t sizeHint_;
    Kind kind_ = Kind::None;
    // The entity being read (for VERTEX: its POLYLINE).
    std::string type_;
    std::string layer_;
    double normal_[3] = {0, 0, 1};
    double v_[7] = {};
    int flags_ = 0;
    BulgePolyline poly_;
    SplineCurve spline_;
    bool inPolyline_ = false;
    Point2 vertex_;
    double vertexBulge_ = 0;
    int vertexFlags_ = 0;
};

void scale(Point2& p, double f) {
    p.x *= f;
    p.y *= f;
}

void scale(Curve& curve, double f) {
    struct Scaler {
        double f;
        void operator()(LineCurve& c) const {
            scale(c.from, f);
            scale(c.to, f);
        }
        void operator()(ArcCurve& c) const {
            scale(c.centre, f);
            c.radius *= f;
        }
        void operator()(EllipseCurve& c) const {
            scale(c.centre, f);
            scale(c.majorAxis, f);
        }
        void operator()(BulgePolyline& c) const {
            for (Point2& p : c.vertices)
                scale(p, f);
        }
        void operator()(SplineCurve& c) const {
            for (Point2& p : c.controlPoints)
                scale(p, f);
            for (Point2& p : c.fitPoints)
                scale(p, f);
        }
    };
    std::visit(Scaler{f}, curve);
}

// Named: SECTION was read and the group naming it comes next.
enum class Section { None, Named, Header, Entities, Other };

} // namespace

Drawing readDxfDrawing(LineReader& lines, DrawingUnit unit) {
    Drawing drawing;
    Groups g(lines);
    EntityReader entities(drawing, lines.sizeHint());
    Section section = Section::None;
    bool unitsNext = false; // the header variable being read is $INSUNITS
    while (g.next()) {
        if (g.code() == 0) {
            if (section == Section::Entities && !g.is("SECTION") && !g.is("ENDSEC") && !g.is("EOF"))
                [[likely]] {
                entities.begin(trimmed(g.text()));
                continue;
            }
            entities.end();
            if (g.is("EOF"))
                break;
            if (g.is("SECTION"))
                section = Section::Named;
            else if (g.is("ENDSEC"))
                section = Section::None;
            continue;
        }
        switch (section) {
        case Section::Entities:
            entities.group(g);
            break;
        case Section::Named:
            if (g.code() == 2)
                section = g.is("HEADER")     ? Section::Header
                          : g.is("ENTITIES") ? Section::Entities
                                             : Section::Other;
            break;
        case Section::Header:
            if (g.code() == 9)
                unitsNext = g.is("$INSUNITS");
            else if (g.code() == 70 && unitsNext)
                drawing.insunits = g.integer();
            break;
        case Section::None:
        case Section::Other:
            break;
        }
    }
    entities.end();
    const auto fromHeader = drawing.insunits ? insunitsUnit(*drawing.insunits) : std::nullopt;
    const UnitName applied = unit == DrawingUnit::Header
                                 ? fromHeader.value_or(UnitName{1, "millimetres"})
                                 : chosenUnit(unit);
    drawing.millimetresPerUnit = applied.millimetres;
    drawing.unitName = applied.name;
    drawing.unitChosen = unit != DrawingUnit::Header;
    drawing.headerKnown = fromHeader.has_value();
    if (drawing.millimetresPerUnit != 1)
        for (DrawingEntity& e : drawing.entities)
            scale(e.curve, drawing.millimetresPerUnit);
    return drawing;
}

Drawing readDxfDrawing(const std::string& path, DrawingUnit unit) {
    LineReader lines(path);
    return readDxfDrawing(lines, unit);
}

std::string_view drawingUnitName(DrawingUnit unit) {
    switch (unit) {
    case DrawingUnit::Millimetres:
        return "mm";
    case DrawingUnit::Centimetres:
        return "cm";
    case DrawingUnit::Metres:
        return "m";
    case DrawingUnit::Inches:
        return "in";
    case DrawingUnit::Feet:
        return "ft";
    case DrawingUnit::Header:
        break;
    }
    return "";
}

std::optional<DrawingUnit> drawingUnitOf(std::string_view text) {
    constexpr std::pair<std::string_view, DrawingUnit> kNames[] = {
        {"mm", DrawingUnit::Millimetres}, {"cm", DrawingUnit::Centimetres},
        {"m", DrawingUnit::Metres},       {"in", DrawingUnit::Inches},
        {"ft", DrawingUnit::Feet},        {"drawing", DrawingUnit::Millimetres},
    };
    for (const auto& [name, unit] : kNames)
        if (text == name)
            return unit;
    return std::nullopt;
}

} // namespace korvex
