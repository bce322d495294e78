// The full DXF reader: each entity type, units, errors, and drawings written by ezdxf.
#include "files/dxf_drawing.h"
#include "folder_test.h"
#include "python_script.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;

// Ten significant digits: what a drawing's numbers carry, without the last bits of arithmetic.
std::string num(double v) {
    // Ten digits with sign, point and exponent stay well below 32 characters, so the result of
    // to_chars is used without an error check.
    char buf[32];
    // Adding 0.0 turns a negative zero into a plain one, so a mirrored x of 0 prints as "0" and
    // not "-0". to_chars writes no terminator, so the string is built from the start of the buffer
    // and the returned end pointer.
    return std::string(
        buf, std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::general, 10).ptr);
}
std::string pt(Point2 p) {
    return num(p.x) + "," + num(p.y);
}
// Points are parted by one blank inside brackets, as in "[0,0 5,5 10,0]"; an empty list gives
// "[]", so a missing list shows in the expected text too.
std::string pts(const std::vector<Point2>& ps) {
    std::string s;
    for (const Point2& p : ps)
        s += (s.empty() ? "" : " ") + pt(p);
    return "[" + s + "]";
}
std::string nums(const std::vector<double>& vs) {
    std::string s;
    for (double v : vs)
        s += (s.empty() ? "" : " ") + num(v);
    return "[" + s + "]";
}

// Visitor for std::visit in describe(). std::visit needs an overload for every alternative of the
// curve variant, so a new kind of curve has to get its text here before the tests compile. The
// expected strings in the tables below depend on these exact words and blanks.
struct Describe {
    std::string operator()(const LineCurve& c) const {
        return "line " + pt(c.from) + " " + pt(c.to);
    }
    // Angles print in radians as the reader gives them, so 90 degrees in a file shows up as
    // 1.570796327.
    std::string operator()(const ArcCurve& c) const {
        return "arc c=" + pt(c.centre) + " r=" + num(c.radius) + " a=" + num(c.startAngle) + ".." +
               num(c.endAngle);
    }
    std::string operator()(const EllipseCurve& c) const {
        return "ellipse c=" + pt(c.centre) + " axis=" + pt(c.majorAxis) + " ratio=" + num(c.ratio) +
               " t=" + num(c.startParameter) + ".." + num(c.endParameter);
    }
    std::string operator()(const BulgePolyline& c) const {
        std::string s = c.closed ? "closed polyline" : "open polyline";
        // A bulge follows the vertex it belongs to and is left out when it is 0: vertices 0,0 and
        // 10,0 with bulges 1 and 0 print as "0,0 b1 10,0".
        for (std::size_t i = 0; i < c.vertices.size(); ++i)
            s += " " + pt(c.vertices[i]) + (c.bulges[i] != 0 ? " b" + num(c.bulges[i]) : "");
        return c.bulges.size() == c.vertices.size() ? s : s + " (bulges miscounted)";
    }
    std::string operator()(const SplineCurve& c) const {
        // The first operand has to be a std::string, because adding two string literals would not
        // compile.
        return std::string(c.closed ? "closed" : "open") + " spline degree " +
               std::to_string(c.degree) + " knots=" + nums(c.knots) +
               " control=" + pts(c.controlPoints) + " weights=" + nums(c.weights) +
               " fit=" + pts(c.fitPoints);
    }
};

// One line per entity ("TYPE layer curve"), then what was skipped.
std::string describe(const Drawing& d) {
    std::string s;
    for (const DrawingEntity& e : d.entities)
        s += e.type + " " + e.layer + " " + std::visit(Describe{}, e.curve) + "\n";
    return s + "skipped " + std::to_string(d.skipped);
}

// "code|value|code|value..." with `eol` between the lines.
std::string lines(std::string_view bars, std::string_view eol = "\r\n") {
    // A final line end is added after the last piece, so "0|LINE" becomes two complete lines. Two
    // bars in a row make an empty line, which some cases need as an empty group code or value.
    std::string s;
    for (char c : bars) {
        if (c == '|')
            s += eol;
        else
            s += c;
    }
    return s + std::string(eol);
}

std::string entities(std::string_view bars, std::string_view eol = "\r\n") {
    return lines("  0|SECTION|  2|ENTITIES|" + std::string(bars) + "|  0|ENDSEC|  0|EOF", eol);
}

// Errors of the reader pass through to the caller, where errorOf turns them into text to compare.
Drawing read(const std::string& text) {
    auto r = LineReader::fromMemory(text);
    return readDxfDrawing(r);
}

// One row of the entity table: a DXF text and the exact result of describe() for the drawing read
// from it.
struct EntityCase {
    const char* name;
    std::string text;
    const char* expected;
};

// Values absent from a case show the reader's defaults: a missing centre reads as 0,0, a missing
// layer as an empty name and a missing spline degree as 3. Bulges come in after their vertex, so
// in the closed lwpolyline 42|1 belongs to 0,0 and 42|-0.5 to 10,10, while the widths 40 and 41
// between them leave no trace.
TEST(DxfDrawing, reads_each_entity_type) {
    // Extrusion 0,0,-1 negates x in object coordinates. An arc round 10,0 from 0 to 90 degrees
    // then lies round -10,0 from 180-90=90 to 180-0=180, with the ends swapped so that it still
    // runs counterclockwise. A bulge changes sign with its side: 0.5 becomes -0.5. An ellipse
    // keeps its centre and axis, which are in drawing coordinates, and its parameters 0.25..1
    // become -1..-0.25.
    const EntityCase cases[] = {
        {"line, z ignored", entities(" 0|LINE|8|Walls|10|1.5|20|-2|30|7|11|3|21|4|31|0"),
         "LINE Walls line 1.5,-2 3,4\nskipped 0"},
        {"arc in degrees", entities("0|ARC|8|0|10|10|20|20|40|5|50|90|51|180"),
         "ARC 0 arc c=10,20 r=5 a=1.570796327..3.141592654\nskipped 0"},
        {"circle", entities("0|CIRCLE|8|0|10|1|20|2|40|3"),
         "CIRCLE 0 arc c=1,2 r=3 a=0..6.283185307\nskipped 0"},
        {"ellipse", entities("0|ELLIPSE|8|E|10|1|20|2|11|0|21|4|40|0.25|41|0.5|42|1.5"),
         "ELLIPSE E ellipse c=1,2 axis=0,4 ratio=0.25 t=0.5..1.5\nskipped 0"},
        {"closed lwpolyline with bulges",
         entities("0|LWPOLYLINE|8|P|90|3|70|1|10|0|20|0|42|1|10|10|20|0|40|2|41|2|10|10|20|10|"
                  "42|-0.5"),
         "LWPOLYLINE P closed polyline 0,0 b1 10,0 10,10 b-0.5\nskipped 0"},
        {"lwpolyline with other flag bits is open",
         entities("0|LWPOLYLINE|8|P|70|128|10|1|20|1|10|2|20|2"),
         "LWPOLYLINE P open polyline 1,1 2,2\nskipped 0"},
        {"polyline: vertices up to SEQEND, frame control points left out",
         entities("0|POLYLINE|8|Q|66|1|10|0|20|0|30|0|70|1|0|VERTEX|8|Q|10|1|20|2|42|0.5|0|VERTEX|"
                  "8|Q|10|9|20|9|70|16|0|VERTEX|8|Q|10|3|20|4|70|8|0|SEQEND|0|LINE|10|0|20|0|11|1|"
                  "21|1"),
         "POLYLINE Q closed polyline 1,2 b0.5 3,4\nLINE  line 0,0 1,1\nskipped 0"},
        {"polylines and splines without points are skipped",
         entities("0|POLYLINE|70|1|0|SEQEND|0|LWPOLYLINE|90|0|0|SPLINE|71|3|40|0|40|1"),
         "skipped 3"},
        {"a 3D polyline is in drawing coordinates whatever the extrusion",
         entities("0|POLYLINE|70|8|230|-1|0|VERTEX|10|1|20|1|30|5|70|32|0|VERTEX|10|2|20|1|70|32|0|"
                  "SEQEND"),
         "POLYLINE  open polyline 1,1 2,1\nskipped 0"},
        {"polyface mesh is skipped",
         entities("0|POLYLINE|70|64|0|VERTEX|10|1|20|1|70|192|0|VERTEX|70|128|0|SEQEND"),
         "skipped 1"},
        {"spline with knots, weights and control points",
         entities("0|SPLINE|8|S|70|11|71|2|72|6|73|3|40|0|40|0|40|0|40|1|40|1|40|1|10|0|20|0|30|0|"
                  "10|5|20|5|10|10|20|0|41|1|41|0.5|41|1"),
         "SPLINE S closed spline degree 2 knots=[0 0 0 1 1 1] control=[0,0 5,5 10,0] "
         "weights=[1 0.5 1] fit=[]\nskipped 0"},
        {"spline through fit points",
         entities("0|SPLINE|8|S|70|8|71|3|74|3|11|0|21|0|11|1|21|1|11|2|21|0|12|1|22|0"),
         "SPLINE S open spline degree 3 knots=[] control=[] weights=[] fit=[0,0 1,1 2,0]\n"
         "skipped 0"},
        {"extrusion 0,0,-1 mirrors x of object coordinates",
         entities("0|ARC|10|10|20|0|40|2|50|0|51|90|210|0|220|0|230|-1|0|LWPOLYLINE|10|1|20|1|42|"
                  "0.5|10|2|20|1|210|0.0|220|0.0|230|-1.0"),
         "ARC  arc c=-10,0 r=2 a=1.570796327..3.141592654\n"
         "LWPOLYLINE  open polyline -1,1 b-0.5 -2,1\nskipped 0"},
        {"extrusion 0,0,-1 turns an ellipse's parameters",
         entities("0|ELLIPSE|10|0|20|0|11|2|21|0|40|0.5|41|0.25|42|1|230|-1"),
         "ELLIPSE  ellipse c=0,0 axis=2,0 ratio=0.5 t=-1..-0.25\nskipped 0"},
        {"lines and splines are in drawing coordinates whatever the extrusion",
         entities("0|LINE|10|1|20|1|11|2|21|2|230|-1|0|SPLINE|73|1|10|1|20|1|210|1|230|0"),
         "LINE  line 1,1 2,2\nSPLINE  open spline degree 3 knots=[] control=[1,1] weights=[] "
         "fit=[]\nskipped 0"},
        {"another plane is skipped and counted",
         entities("0|CIRCLE|10|0|20|0|40|1|210|1|220|0|230|0|0|ARC|40|1|220|0.6|230|0.8"),
         "skipped 2"},
        {"other entities counted, an insert's attributes with it",
         entities("0|TEXT|1|hello|0|INSERT|66|1|2|B|0|ATTRIB|1|x|0|SEQEND|0|POINT|10|1|20|1"),
         "skipped 3"},
        {"blocks are not read",
         lines("0|SECTION|2|BLOCKS|0|BLOCK|2|ENTITIES|0|LINE|10|0|20|0|11|1|21|1|0|ENDBLK|0|ENDSEC|"
               "0|SECTION|2|ENTITIES|0|CIRCLE|10|0|20|0|40|1|0|ENDSEC|0|EOF"),
         "CIRCLE  arc c=0,0 r=1 a=0..6.283185307\nskipped 0"},
        {"nothing after EOF is read",
         lines("0|SECTION|2|ENTITIES|0|CIRCLE|40|1|0|ENDSEC|0|EOF|0|LINE|junk"),
         "CIRCLE  arc c=0,0 r=1 a=0..6.283185307\nskipped 0"},
        {"LF line ends, blanks around codes and numbers, a plus sign",
         entities("  0 |LINE|\t8|L|10|  1.5 |20|+2|11|3|21|4", "\n"),
         "LINE L line 1.5,2 3,4\nskipped 0"},
        {"CR line ends, a byte order mark, a comment",
         "\xEF\xBB\xBF" + entities("999|made by hand|0|CIRCLE|40|1", "\r"),
         "CIRCLE  arc c=0,0 r=1 a=0..6.283185307\nskipped 0"},
        {"blank lines end a file without EOF",
         lines("0|SECTION|2|ENTITIES|0|CIRCLE|40|1|0|ENDSEC||  |"),
         "CIRCLE  arc c=0,0 r=1 a=0..6.283185307\nskipped 0"},
        {"a file that ends without ENDSEC keeps its last entity",
         lines("0|SECTION|2|ENTITIES|0|POLYLINE|0|VERTEX|10|1|20|1|0|VERTEX|10|2|20|2"),
         "POLYLINE  open polyline 1,1 2,2\nskipped 0"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const EntityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the lambda so that it can be described after an error too: the drawing
        // then stays empty and the second check shows what is missing beside the error message.
        Drawing d;
        // EXPECT and not ASSERT, so one failing case does not hide the results of the cases after
        // it.
        EXPECT_EQ(errorOf([&] { d = read(c.text); }), "(no error)");
        EXPECT_EQ(describe(d), c.expected);
    }
}

struct UnitsCase {
    const char* name;
    const char* header; // the groups of the HEADER section
    // The factor the reader has to report and has to have applied already to the lengths it
    // returns.
    double millimetresPerUnit;
};

TEST(DxfDrawing, applies_insunits_to_coordinates_and_radii) {
    // Absent, unitless and unlisted units give a factor of 1. In the last case several variables
    // have a group 70, and only the one after $INSUNITS counts: 5 is centimetres, so the factor is
    // 10, whatever the 70 of $MEASUREMENT before it or $LUNITS after it says.
    const UnitsCase cases[] = {
        {"no header variable", "9|$ACADVER|1|AC1015", 1},
        {"unitless", "9|$INSUNITS|70|0", 1},
        {"inches", "9|$INSUNITS|70|1", 25.4},
        {"feet", "9|$INSUNITS|70|     2", 304.8},
        {"millimetres", "9|$INSUNITS|70|4", 1},
        {"centimetres", "9|$INSUNITS|70|5", 10},
        {"metres", "9|$INSUNITS|70|6", 1000},
        {"mils", "9|$INSUNITS|70|9", 0.0254},
        {"US survey feet", "9|$INSUNITS|70|21", 1200.0 / 3937.0 * 1000},
        {"a code not in the table", "9|$INSUNITS|70|99", 1},
        {"another variable's 70",
         "9|$ACADVER|1|AC1015|9|$MEASUREMENT|70|1|9|$INSUNITS|70|5|9|$LUNITS|70|2", 10},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same line and arc follow each header, so one drawing shows the factor on points, on
        // a centre and on a radius.
        const Drawing d = read(lines("0|SECTION|2|HEADER|" + std::string(c.header) +
                                     "|0|ENDSEC|0|SECTION|2|ENTITIES|0|LINE|10|1|20|2|11|3|21|"
                                     "4|0|ARC|10|1|20|1|40|2|50|0|51|90|0|ENDSEC|0|EOF"));
        // Allows for the last bits of arithmetic, since 1200/3937*1000 may round differently when
        // its steps are taken in another order.
        EXPECT_DOUBLE_EQ(d.millimetresPerUnit, c.millimetresPerUnit);
        const double f = c.millimetresPerUnit;
        // Lengths scale and angles do not. In inches the line runs from 25.4,50.8 to 76.2,101.6
        // and the radius 2 becomes 50.8, while the arc still ends at 1.570796327, its 90 degrees.
        EXPECT_EQ(describe(d), "LINE  line " + pt({1 * f, 2 * f}) + " " + pt({3 * f, 4 * f}) +
                                   "\nARC  arc c=" + pt({f, f}) + " r=" + num(2 * f) +
                                   " a=0..1.570796327\nskipped 0");
    }
}

// `message` is the whole text errorOf gives; "(no error)" stands for a text that has to be read
// without an error.
struct ErrorCase {
    const char* name;
    std::string text;
    const char* message;
};

TEST(DxfDrawing, stops_at_what_does_not_read) {
    const ErrorCase cases[] = {
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION", 29),
         "This is a binary DXF: save it as DXF text (ASCII)"},
        {"group code not an integer", entities("0|LINE|x8|0"),
         "Line 7: the group code \"x8\" is not a number"},
        {"group code with a fraction", entities("0|LINE|10.5|0"),
         "Line 7: the group code \"10.5\" is not a number"},
        {"empty group code line", entities("0|LINE||0"),
         "Line 7: the group code \"\" is not a number"},
        {"blank line before more pairs", entities("0|LINE||  |8|0"),
         "Line 7: the group code \"\" is not a number"},
        {"coordinate with a comma", entities("0|LINE|10|1,5"), "Line 8: \"1,5\" is not a number"},
        {"coordinate not finite", entities("0|CIRCLE|40|inf"), "Line 8: \"inf\" is not a number"},
        {"empty coordinate", entities("0|CIRCLE|40|"), "Line 8: \"\" is not a number"},
        {"flags not an integer", entities("0|LWPOLYLINE|70|1.0"),
         "Line 8: \"1.0\" is not an integer"},
        {"units not an integer", lines("0|SECTION|2|HEADER|9|$INSUNITS|70|mm"),
         "Line 8: \"mm\" is not an integer"},
        {"group code without a value", "  0\r\nSECTION\r\n  2",
         "Line 3: the group code 2 has no value"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is compared in full, so a wrong line number fails the case as much as wrong
        // words do.
        EXPECT_EQ(errorOf([&] { read(c.text); }), c.message);
    }
}

using DxfDrawingFile = test::FolderTest;

// Lines longer than the reader holds come in pieces: as a group code or a number they are
// errors, as a name they are passed over.
TEST_F(DxfDrawingFile, long_lines_are_errors_where_a_number_is_needed) {
    // 200 digits make a valid finite double, about 1.1e199, so as a coordinate this text can fail
    // only by its length.
    const std::string longText(200, '1');
    const ErrorCase cases[] = {
        {"long layer name passed over", entities("0|CIRCLE|8|" + longText + "|40|1"), "(no error)"},
        {"long coordinate", entities("0|CIRCLE|40|" + longText), "Line 8 is too long"},
        {"long group code", entities("0|CIRCLE|" + longText + "|1"), "Line 7 is too long"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The text has to go through a file, because a reader from memory hands out whole lines
        // however long they are.
        const std::string p = file("long.dxf", c.text);
        EXPECT_EQ(errorOf([&] {
                      // A 16 byte buffer and a long-line limit of 64: the 200 digits are over the
                      // limit, while the ordinary lines of these cases stay under it.
                      LineReader r(p, 16, 64);
                      readDxfDrawing(r);
                  }),
                  c.message);
    }
}

TEST_F(DxfDrawingFile, reads_a_file_by_path_and_names_a_missing_one) {
    // Uses the overload that takes a path and opens the reader itself, unlike the tests above,
    // which make their own LineReader.
    const Drawing d = readDxfDrawing(file("a.dxf", entities("0|CIRCLE|40|1")));
    EXPECT_EQ(describe(d), "CIRCLE  arc c=0,0 r=1 a=0..6.283185307\nskipped 0");
    EXPECT_EQ(errorOf([&] { readDxfDrawing(path("missing.dxf")); }), "File not found");
}

// ---------------------------------------------------------------- drawings made by ezdxf

class EzdxfDrawings : public ::testing::Test {
  protected:
    // One run of the producer for all the tests.
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folders, which matters because each one writes and later removes its drawings.
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("korvex_ezdxf_" + std::to_string(::getpid())));
        // The folder has to exist before the producer runs, since both the drawings and the log go
        // into it.
        std::filesystem::create_directories(*folder_);
        // The failure is kept as text here and reported by SetUp, so each test that depends on the
        // drawings fails with the script's output.
        failure_ = new std::string(runProducer(folder_->string()));
    }
    // Frees what SetUpTestSuite allocated. The folder is removed first, because its path is gone
    // once folder_ is deleted.
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*folder_);
        delete folder_;
        delete failure_;
    }
    // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on to
    // read drawings that were never made.
    void SetUp() override { ASSERT_EQ(*failure_, "") << "the producer failed"; }

    static Drawing drawing(const std::string& name) {
        return readDxfDrawing((*folder_ / name).string());
    }
    // The airfoil the splines were made from: x, y and the control point's weight per line.
    static std::vector<std::array<double, 3>> airfoil() {
        // Needs the producer's folder, so it is called only from test bodies, after SetUp has
        // checked the run.
        std::ifstream in(*folder_ / "airfoil.txt");
        std::vector<std::array<double, 3>> rows;
        std::string line;
        while (std::getline(in, line)) {
            // A new row starts as zeros and is filled in place through the reference, which stays
            // valid because nothing is added to `rows` until the next line.
            std::array<double, 3>& row = rows.emplace_back();
            const char* p = line.data();
            const char* end = p + line.size();
            // from_chars does not skip blanks, so every number but the first starts one character
            // after the end of the one before. That calls for exactly one separator between
            // numbers and none at the start of a line. It also reads a decimal point whatever the
            // locale, and the nearest double, which the exact comparisons of the airfoil test rely
            // on.
            for (double& v : row)
                p = std::from_chars(p + (p != line.data()), end, v).ptr;
        }
        return rows;
    }

  private:
    // The script's output and exit status; "" when it made the drawings.
    static std::string runProducer(const std::string& folder) {
        const test::ScriptRun run =
            test::runPythonScript(KORVEX_DXF_PRODUCER, {folder}, folder + "/producer.log");
        // Only the exit status decides: what a successful script prints is dropped, since SetUp
        // takes any text but "" as a failure.
        if (run.status == 0)
            return "";
        return "ezdxf did not make the drawings (python3-ezdxf missing? run "
               "scripts/install-deps):\n" +
               run.output;
    }

    static std::filesystem::path* folder_;
    static std::string* failure_;
};

// Null until SetUpTestSuite runs, so nothing may use these two during static initialization.
std::filesystem::path* EzdxfDrawings::folder_ = nullptr;
std::string* EzdxfDrawings::failure_ = nullptr;

// The producer's rounded rectangle, 100 x 40 with corners of radius 5, as a bulge polyline.
constexpr const char* kRounded = "closed polyline 5,0 95,0 b0.4142135624 100,5 100,35 "
                                 "b0.4142135624 95,40 5,40 b0.4142135624 0,35 0,5 b0.4142135624";

// One row of the table: a drawing the producer wrote, its unit factor and the exact describe()
// text.
struct ProducedCase {
    const char* file;
    double millimetresPerUnit;
    std::string expected;
};

// Few tests, each a table: under CTest every test runs in a process of its own, and each
// process runs the producer once.
TEST_F(EzdxfDrawings, reads_what_ezdxf_writes) {
    // The inch drawing is the same rectangle taken apart into lines and arcs, with lengths times
    // 25.4: 5 becomes 127, 35 becomes 889, 40 becomes 1016, 95 becomes 2413 and 100 becomes 2540.
    // A bulge is the tangent of a quarter of the arc's angle, so each 90 degree corner has
    // tan(22.5 degrees) = 0.4142135624.
    const ProducedCase cases[] = {
        {"rounded_r12.dxf", 1, std::string("POLYLINE OUTLINE ") + kRounded + "\nskipped 0"},
        {"rounded_r2000.dxf", 1, std::string("LWPOLYLINE OUTLINE ") + kRounded + "\nskipped 0"},
        {"rounded_lines_arcs_inches.dxf", 25.4,
         "LINE 0 line 127,0 2413,0\n"
         "LINE 0 line 2540,127 2540,889\n"
         "LINE 0 line 2413,1016 127,1016\n"
         "LINE 0 line 0,889 0,127\n"
         "ARC 0 arc c=2413,127 r=127 a=4.71238898..6.283185307\n"
         "ARC 0 arc c=2413,889 r=127 a=0..1.570796327\n"
         "ARC 0 arc c=127,889 r=127 a=1.570796327..3.141592654\n"
         "ARC 0 arc c=127,127 r=127 a=3.141592654..4.71238898\n"
         "skipped 0"},
        // The arc seen from below lies mirrored in the drawing; the circle standing across it,
        // the text and the block's insert are counted, the block's own line is not read.
        {"object_coordinates.dxf", 1,
         "ARC BELOW arc c=-10,0 r=2 a=1.570796327..3.141592654\nskipped 3"},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const ProducedCase& c : cases) {
        SCOPED_TRACE(c.file);
        const Drawing d = drawing(c.file);
        EXPECT_EQ(d.millimetresPerUnit, c.millimetresPerUnit);
        EXPECT_EQ(describe(d), c.expected);
    }
}

TEST_F(EzdxfDrawings, splines_through_an_airfoil) {
    const Drawing d = drawing("airfoil_splines.dxf");
    const auto rows = airfoil();
    ASSERT_EQ(rows.size(), 21u);
    // Fatal, because the checks below index entities 0 and 1.
    ASSERT_EQ(d.entities.size(), 2u);
    EXPECT_EQ(d.skipped, 0u);
    std::vector<Point2> points;
    std::vector<double> weights;
    // Splits each row into the point and its weight; the same points serve as fit points of the
    // first spline and as control points of the second.
    for (const auto& [x, y, w] : rows) {
        points.push_back({x, y});
        weights.push_back(w);
    }

    // std::get throws if the entity is another kind of curve, and googletest reports that as a
    // failure of this test.
    const auto& fit = std::get<SplineCurve>(d.entities[0].curve);
    EXPECT_EQ(d.entities[0].layer, "FIT");
    EXPECT_EQ(fit.degree, 3);
    EXPECT_EQ(fit.fitPoints, points); // the exact numbers ezdxf wrote
    EXPECT_TRUE(fit.controlPoints.empty());
    EXPECT_FALSE(fit.closed);

    const auto& control = std::get<SplineCurve>(d.entities[1].curve);
    EXPECT_EQ(d.entities[1].layer, "CONTROL");
    EXPECT_EQ(control.degree, 3);
    EXPECT_EQ(control.controlPoints, points);
    // Compared without tolerance, like the points: the weights have to come through without
    // rounding.
    EXPECT_EQ(control.weights, weights);
    EXPECT_TRUE(control.fitPoints.empty());
    // A clamped knot vector: control points + degree + 1 knots, the ends repeated degree + 1
    // times, never decreasing.
    ASSERT_EQ(control.knots.size(), points.size() + 4);
    EXPECT_TRUE(std::is_sorted(control.knots.begin(), control.knots.end()));
    // Degree 3 makes the repeated ends four knots long. The size check before this is fatal, so
    // the four knots at each end exist. Going through nums() compares them to ten digits.
    EXPECT_EQ(nums({control.knots.begin(), control.knots.begin() + 4}),
              nums(std::vector<double>(4, control.knots.front())));
    EXPECT_EQ(nums({control.knots.end() - 4, control.knots.end()}),
              nums(std::vector<double>(4, control.knots.back())));
    // Rules out a vector of equal knots, which would pass the order and repetition checks above.
    EXPECT_LT(control.knots.front(), control.knots.back());
}

} // namespace
} // namespace korvex
