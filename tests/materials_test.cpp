// Materials: the kerf fit from measured strips, measurement and material files, the library
// of materials, jobs that name one, and the guards a material's measurements put on a plan.
#include "files/toml_table.h"
#include "folder_test.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "materials/kerf_fit.h"
#include "materials/material.h"
#include "materials/material_library.h"
#include "model/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace korvex {
namespace {

using test::errorOf;
using Strips = std::vector<KerfMeasurement>;

// Strips cut `width` wide from a foam of kerf a0 + b0 / v, each face's width off by normal noise
// of `sigma` from a seeded generator, so every run sees the same numbers.
Strips stripsOf(double a0, double b0, const std::vector<double>& speeds, double sigma,
                unsigned seed, double width = 10) {
    // The noise for a strip is drawn root first, then tip, from one generator. Reordering the
    // draws or adding one changes the later widths, and with them the tests that quote figures
    // from a seeded set.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    Strips strips;
    for (const double v : speeds) {
        const double kerf = a0 + b0 / v;
        const double root = width - kerf + noise(random);
        const double tip = width - kerf + noise(random);
        // A strip's width is what the wire left of the programmed one: with a0 0.4, b0 1.2 and 2
        // mm/s the kerf is 1.0, so a 10 mm strip comes out at 9.0 before noise. The line number,
        // KerfMeasurement's fourth value, is left out, so messages about these strips count them
        // from 1 instead.
        strips.push_back({v, root, tip});
    }
    return strips;
}

// Each row makes strips from a known a0 and b0, fits them, and measures the miss against the fit's
// own error estimate. That tests the fit and its uncertainty together: an estimate far too small
// fails just as a wrong a or b does. The seeds are fixed, so a row that passes keeps passing until
// the fit or the numbers change.
TEST(KerfFit, recovers_a_and_b_within_their_uncertainty) {
    const struct {
        const char* name;
        double a0, b0;
        std::vector<double> speeds;
        double sigma;
        unsigned seed;
        double width;
    } cases[] = {
        {"EPS, the default speeds", 0.4, 1.2, {1, 1.5, 2, 3, 4, 6}, 0.02, 1, 10},
        {"XPS, thin wire", 0.15, 0.6, {1, 1.5, 2, 3, 4, 6}, 0.01, 2, 10},
        {"three speeds only", 0.3, 2.0, {1, 2, 4}, 0.02, 3, 10},
        {"wide strips, many speeds", 0.5, 0.9, {0.8, 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6}, 0.03, 4, 20},
        {"repeated speeds", 0.25, 1.5, {1, 1, 2, 2, 4, 4}, 0.02, 5, 10},
    };
    ASSERT_GT(std::size(cases), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Strips strips = stripsOf(c.a0, c.b0, c.speeds, c.sigma, c.seed, c.width);
        const KerfFit fit = fitKerf(strips, c.width);
        // Both errors must be above zero here, because noisy strips leave scatter about the fitted
        // curve.
        EXPECT_GT(fit.aError, 0);
        EXPECT_GT(fit.bError, 0);
        EXPECT_LT(std::fabs(fit.a - c.a0), 3 * fit.aError) << fit.a << " ± " << fit.aError;
        EXPECT_LT(std::fabs(fit.b - c.b0), 3 * fit.bError) << fit.b << " ± " << fit.bError;
        EXPECT_GT(fit.r2, 0.9);
        EXPECT_LE(fit.r2, 1);
        EXPECT_EQ(fit.minSpeed, *std::min_element(c.speeds.begin(), c.speeds.end()));
        EXPECT_EQ(fit.maxSpeed, *std::max_element(c.speeds.begin(), c.speeds.end()));
        // The loop below indexes the fit's lists by strip, so a wrong count must end the test here
        // instead of reading past the end.
        ASSERT_EQ(fit.kerf.size(), strips.size());
        for (std::size_t i = 0; i < strips.size(); ++i) {
            // A strip has one kerf, the programmed width less the mean of its two faces: root 9.0
            // and tip 9.15 of 10 mm give 0.925. The residual is measured minus predicted, so a
            // positive one means a strip narrower than the fit expects.
            EXPECT_DOUBLE_EQ(fit.kerf[i], c.width - (strips[i].root + strips[i].tip) / 2);
            EXPECT_DOUBLE_EQ(fit.predicted[i], fit.a + fit.b / strips[i].speed);
            EXPECT_DOUBLE_EQ(fit.residuals[i], fit.kerf[i] - fit.predicted[i]);
        }
    }
}

// Noise of 0 puts the strips on a + b / v, so a and b must come back to rounding. aError gets the
// looser 1e-9 since it comes from the tiny residuals that rounding leaves.
TEST(KerfFit, exact_strips_give_the_exact_kerf) {
    const KerfFit fit = fitKerf(stripsOf(0.4, 1.2, {1, 2, 3, 6}, 0, 0));
    EXPECT_NEAR(fit.a, 0.4, 1e-12);
    EXPECT_NEAR(fit.b, 1.2, 1e-12);
    EXPECT_NEAR(fit.r2, 1, 1e-12);
    EXPECT_NEAR(fit.aError, 0, 1e-9);
    EXPECT_TRUE(fit.warnings.empty());
}

// The messages are compared whole, so a change of wording, unit or rounding in the fit has to be
// made here too. The refused coefficients follow from least squares over 1 / speed: kerfs of 2.0,
// 0.7 and 0.1 at 1, 2 and 4 mm/s give b 2.54 and a = 0.933 - 2.54 * 0.583 = -0.55.
TEST(KerfFit, refuses_what_no_calibration_cut_gives) {
    // These strips are a valid set, with kerfs 1.6, 1.0 and 0.7 that lie on 0.4 + 1.2 / v. The
    // rows that use them can therefore fail on the programmed width alone.
    const Strips good{{1, 8.4, 8.4}, {2, 9.0, 9.0}, {4, 9.3, 9.3}};
    const struct {
        const char* name;
        Strips strips;
        double width;
        const char* error;
    } cases[] = {
        {"two speeds",
         {{1, 8.4, 8.4}, {1, 8.41, 8.39}, {2, 9.0, 9.0}},
         10,
         "A fit needs strips cut at three different speeds at least, not 2: a and b cannot be "
         "told apart from noise with fewer"},
        {"a below zero",
         {{1, 8.0, 8.0}, {2, 9.3, 9.3}, {4, 9.9, 9.9}},
         10,
         "The fit's a (the kerf at any speed) comes out below zero, -0.55 mm: the kerf shrinks "
         "too fast as the wire slows for a + b / speed; check the widths and the speeds"},
        {"b below zero",
         {{1, 9.5, 9.5}, {2, 9.3, 9.3}, {4, 9.1, 9.1}},
         10,
         "The fit's b comes out below zero, -0.514 mm²/s: the kerf grows with speed, which a "
         "hot wire's does not; check the widths and the speeds"},
        {"speed zero",
         {{1, 8.4, 8.4}, {0, 9.0, 9.0}, {4, 9.3, 9.3}},
         10,
         "strip 2: the speed must be above 0 mm/s, not 0"},
        {"negative speed, from a file",
         {{1, 8.4, 8.4, 3}, {-2, 9.0, 9.0, 4}, {4, 9.3, 9.3, 5}},
         10,
         "line 4: the speed must be above 0 mm/s, not -2"},
        {"width zero", good, 0, "The programmed width must be above 0 mm, not 0"},
        {"negative width", good, -10, "The programmed width must be above 0 mm, not -10"},
        {"wider than programmed",
         {{1, 8.4, 8.4}, {2, 9.0, 10.2}, {4, 9.3, 9.3}},
         10,
         "strip 2: the tip width 10.2 mm is wider than the 10 mm programmed by more than a "
         "measuring slip (0.1 mm): the wire cannot add foam; check the width and the row"},
        {"measured zero",
         {{1, 0, 8.4}, {2, 9.0, 9.0}, {4, 9.3, 9.3}},
         10,
         "strip 1: the root width must be above 0 mm, not 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { fitKerf(c.strips, c.width); }), c.error);
    }
    // Within a slip of the programmed width is a measurement, and the fit goes on.
    EXPECT_EQ(errorOf([] {
                  // The last strip is 0.05 mm wider than programmed, inside the 0.1 mm slip, so
                  // its kerf of -0.05 goes into the fit. That pulls a down to about 0.0035, just
                  // above zero; at 10.1 mm, a would fall below zero and the fit would be refused
                  // for that instead.
                  fitKerf({{1, 9.4, 9.4}, {2, 9.65, 9.65}, {4, 9.775, 9.775}, {50, 10.05, 10.05}});
              }),
              "(no error)");
}

// Two separate rules are at work. Lean compares a strip's two faces with each other; the slip rule
// compares each face's own kerf with the fit. In the first row the fit predicts 0.985 at 2 mm/s:
// the tip's kerf of 0.85 is off by -0.135, while the root's 1.0 is off by 0.015 and stays unnamed.
// The second row's strips lie on the curve with equal faces, so neither rule has anything to say.
TEST(KerfFit, warns_of_lean_and_of_a_measuring_slip) {
    const struct {
        const char* name;
        Strips strips;
        std::vector<std::string> warnings;
    } cases[] = {
        {"lean at one speed",
         {{1, 8.4, 8.4}, {1.5, 8.8, 8.8}, {2, 9.0, 9.15}, {3, 9.2, 9.2}, {6, 9.4, 9.4}},
         {"strip 3 (2 mm/s): root and tip differ by 0.15 mm, more than 0.1 mm: wire tension "
          "or lean",
          "strip 3 (2 mm/s): the tip's residual -0.135 mm is far larger than the rest (median "
          "0.016 mm): a measuring slip?"}},
        {"a slip on one face", stripsOf(0.4, 1.2, {1, 1.5, 2, 3, 4, 6}, 0, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitKerf(c.strips).warnings, c.warnings);
    }
    // One face read 0.3 mm off among faces within a hundredth: that face alone is named.
    Strips slipped = stripsOf(0.4, 1.2, {1, 1.5, 2, 3, 4, 6}, 0.01, 7);
    // Index 3 is the strip the messages call 4, cut at 3 mm/s. A narrower root reads as more kerf,
    // so its residual is positive. It is less than 0.3 because the bad face pulls the fit towards
    // itself, hence the match on "0.2" alone.
    slipped[3].root -= 0.3;
    const KerfFit fit = fitKerf(slipped);
    // The two warnings are read by index below, lean first and then the slip, so the count must
    // hold before going on.
    ASSERT_EQ(fit.warnings.size(), 2u) << ::testing::PrintToString(fit.warnings);
    EXPECT_TRUE(fit.warnings[0].starts_with("strip 4 (3 mm/s): root and tip differ by"))
        << fit.warnings[0];
    EXPECT_TRUE(fit.warnings[1].starts_with("strip 4 (3 mm/s): the root's residual 0.2"))
        << fit.warnings[1];
    EXPECT_NE(fit.warnings[1].find("is far larger than the rest (median "), std::string::npos);
    // Without the slip no face stands out.
    EXPECT_TRUE(fitKerf(stripsOf(0.4, 1.2, {1, 1.5, 2, 3, 4, 6}, 0.01, 7)).warnings.empty());
}

TEST(MeasurementFile, reads_rows_between_comments_and_blank_lines) {
    const Strips strips =
        parseMeasurements("# calibration cut, 12 V\r\n\r\nspeed, root ,tip\r\n1,8.4,8.41\r\n"
                          "  # strip 2 was cut twice\r\n2, 9.0 , 9.02 # light pressure\r\n"
                          "4,9.3,9.3",
                          "m.csv");
    const Strips expected{{1, 8.4, 8.41, 4}, {2, 9.0, 9.02, 6}, {4, 9.3, 9.3, 7}};
    EXPECT_EQ(strips, expected);
}

// Every message starts with the name passed in, and from the header on it gives the line too. An
// empty value is reported as an invalid float under its column's name, and inf, which does read as
// a float, has a refusal of its own.
TEST(MeasurementFile, errors_name_the_line) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "m.csv: no header line \"speed,root,tip\""},
        {"# only a comment\n\n", "m.csv: no header line \"speed,root,tip\""},
        {"speed,root,tip\n# none\n", "m.csv: no strips after the header line"},
        {"1,8.4,8.4\n", "m.csv: line 1: the header must be \"speed,root,tip\", not \"1,8.4,8.4\""},
        {"speed,width\n",
         "m.csv: line 1: the header must be \"speed,root,tip\", not \"speed,width\""},
        {"speed,root,tip\n1,8.4,8.4\n2,9\n",
         "m.csv: line 3: 2 values, not the 3 of speed, root and tip"},
        {"speed,root,tip\n1,8.4,8.4,8.5\n",
         "m.csv: line 2: 4 values, not the 3 of speed, root and tip"},
        {"speed,root,tip\n\n1,8.4,8.4\n2,9.0,abc\n",
         "m.csv: line 4: tip: \"abc\" is an invalid float"},
        {"speed,root,tip\n1;5,8.4,8.4\n", "m.csv: line 2: speed: \"1;5\" is an invalid float"},
        {"speed,root,tip\n1,,8.4\n", "m.csv: line 2: root: \"\" is an invalid float"},
        {"speed,root,tip\ninf,8.4,8.4\n",
         "m.csv: line 2: speed must be a finite number, not \"inf\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf([&] { parseMeasurements(c.text, "m.csv"); }), c.error);
    }
    // The tip is 300 digits long, near 8.9e299, which a double can still hold. The refusal is thus
    // for the length of the line, not for the value.
    const std::string longLine = "speed,root,tip\n1,8.4," + std::string(300, '8') + "\n";
    EXPECT_EQ(errorOf([&] { parseMeasurements(longLine, "m.csv"); }),
              "m.csv: line 2: too long for a row of speed, root and tip");
}

class MeasurementFileOnDisk : public test::FolderTest {};

TEST_F(MeasurementFileOnDisk, errors_begin_with_the_path) {
    const std::string path = file("m.csv", "speed,root,tip\n1,8.4,x\n");
    EXPECT_EQ(errorOf([&] { readMeasurements(path); }),
              path + ": line 2: tip: \"x\" is an invalid float");
    // The local string path hides the fixture's path function, so the call needs this->.
    EXPECT_EQ(errorOf([&] { readMeasurements(this->path("none.csv")); }),
              this->path("none.csv") + ": File not found");
}

Material measuredMaterial() {
    Material m;
    // The quotes here, and the dash and the tab in the heat below, make the writer escape or pass
    // through text that a plain name would not test.
    m.name = "XPS \"blue\" 30";
    m.foam = "XPS";
    m.density = 30;
    m.wireDiameter = 0.25;
    m.heat = "12 V, 2.5 A — dial at 7\t(tab)";
    m.date = "2024-05-31";
    m.width = 12;
    m.measurements = stripsOf(0.3, 1.1, {1, 1.5, 2, 3, 4, 6}, 0.02, 11, 12);
    m.measurements[2].tip += 0.12; // a lean warning, rebuilt on reading
    // The fit has to come after the tip is changed. Reading a material rebuilds the warnings from
    // its strips, so a fit made before the change would lack the lean warning and the round trip
    // would not compare equal.
    m.fit = fitKerf(m.measurements, m.width);
    return m;
}

// Equality is checked both ways: the material read must equal the one written, and writing it
// again must give the same text. The noisy widths have no short decimal form, so a writer that
// rounds them fails. The sparse rows check that what was not given, such as a fit for strips not
// yet fitted, does not appear on reading.
TEST(MaterialFile, round_trips_exactly) {
    Material bare;
    bare.name = "bare";
    Material unfitted = measuredMaterial();
    unfitted.fit.reset();
    const struct {
        const char* name;
        Material material;
    } cases[] = {
        {"measured", measuredMaterial()},
        {"built-in", builtInMaterials().front()},
        {"only a name", bare},
        {"strips not fitted yet", unfitted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = materialToml(c.material);
        const Material read = parseMaterial(text, "m.toml");
        EXPECT_EQ(read, c.material) << text;
        EXPECT_EQ(materialToml(read), text);
    }
    // Without a warning in the measured material, the first row would pass without testing that
    // warnings are rebuilt.
    ASSERT_FALSE(measuredMaterial().fit->warnings.empty());
}

// The position in a message is line and column, and it depends on the fault. A bad value points at
// the value, so "width = 0" gives column 9. An unknown key points at the key, a bad row at that
// row's own bracket, and a missing key at its table, or at 1:1 for the top level.
TEST(MaterialFile, refuses_what_is_no_material) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"foam = \"EPS\"\n", "m.toml:1:1: missing key \"name\""},
        {"name = \"a\"\ndensty = 20\n",
         "m.toml:2:1: unknown key \"densty\" (did you mean \"density\"?)"},
        {"name = \"a\"\ndate = \"31.05.2024\"\n",
         "m.toml:2:8: \"date\" must be a date YYYY-MM-DD, not \"31.05.2024\""},
        {"name = \"a\"\nwidth = 0\n", "m.toml:2:9: \"width\" must be above 0, not 0"},
        {"name = \"a\"\nmeasurements = [[1, 8.4]]\n",
         "m.toml:2:17: \"measurements\" row 1 must be [speed, root, tip], three numbers"},
        {"name = \"a\"\nmeasurements = [[0, 8.4, 8.4]]\n",
         "m.toml:2:17: \"measurements\" row 1 must hold numbers above 0"},
        {"name = \"a\"\n[fit]\nkerf_a = -1\nkerf_b = 1\n",
         "m.toml:3:10: \"fit.kerf_a\" must be 0 or more, not -1"},
        {"name = \"a\"\n[fit]\nkerf_a = 0.4\n", "m.toml:2:1: missing key \"fit.kerf_b\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf([&] { parseMaterial(c.text, "m.toml"); }), c.error);
    }
}

// A fresh library folder of the test's own, as $XDG_DATA_HOME/korvex/materials.
class MaterialLibrary : public test::FolderTest {
  protected:
    // The base class goes first, since dir_ is used below. The old values are copied into strings
    // before the environment is changed, because setenv can invalidate what getenv returned. A
    // variable that is not set is not recorded.
    void SetUp() override {
        FolderTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "HOME"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
        // With the library under dir_, the tests neither read nor change the materials of whoever
        // runs them. The final 1 makes setenv overwrite a value that is already there.
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        // Unsetting first means a variable that was unset before the test ends up unset again; one
        // that had a value gets it back from saved_.
        unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
        FolderTest::TearDown();
    }
    std::string folder() const { return (dir_ / "data" / "korvex" / "materials").string(); }

    // The labels keep the order listMaterials gives, so comparing the whole list checks the
    // sorting as well as the contents.
    static std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const Material& m : listMaterials())
            out.push_back(materialLabel(m));
        return out;
    }

    std::vector<std::pair<std::string, std::string>> saved_;
};

// An empty or relative XDG_DATA_HOME counts as not set, and the folder then falls back to
// .local/share under HOME. A relative path would make the library depend on the directory the
// program was started in.
TEST_F(MaterialLibrary, folder_follows_xdg_data_home_else_home) {
    EXPECT_EQ(materialFolder(), folder());
    setenv("HOME", dir_.c_str(), 1);
    for (const char* data : {"", "relative/data"}) {
        SCOPED_TRACE(data);
        setenv("XDG_DATA_HOME", data, 1);
        EXPECT_EQ(materialFolder(), (dir_ / ".local/share/korvex/materials").string());
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(materialFolder(), (dir_ / ".local/share/korvex/materials").string());
}

// The steps build on each other, so their order matters: later lists hold what earlier saves,
// renames and deletions left. The built-in material is listed even while the folder holds nothing,
// and is sorted by name among the saved ones.
TEST_F(MaterialLibrary, saves_lists_finds_renames_and_deletes) {
    EXPECT_EQ(labels(), std::vector<std::string>{"EPS 20 kg/m3 (uncalibrated)"});
    Material blue = measuredMaterial();
    blue.name = "XPS blue";
    saveMaterial(blue);
    Material grey = blue;
    grey.name = "Depron 6";
    saveMaterial(grey);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder() + "/XPS blue.toml"));
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"Depron 6", "EPS 20 kg/m3 (uncalibrated)", "XPS blue"}));
    EXPECT_EQ(findMaterial("XPS blue"), blue);
    EXPECT_EQ(findMaterial("EPS 20 kg/m3"), builtInMaterials().front());
    EXPECT_EQ(findMaterial("nothing"), std::nullopt);

    renameMaterial("XPS blue", "XPS blue 2024");
    EXPECT_EQ(findMaterial("XPS blue"), std::nullopt);
    // Renaming has to change the name inside the file as well as the file's own name. Comparing
    // with a full copy also shows that measurements and fit came through untouched.
    Material renamed = blue;
    renamed.name = "XPS blue 2024";
    EXPECT_EQ(findMaterial("XPS blue 2024"), renamed);
    EXPECT_EQ(parseMaterial(materialToml(renamed), "x").name, "XPS blue 2024");

    deleteMaterial("Depron 6");
    EXPECT_EQ(labels(), (std::vector<std::string>{"EPS 20 kg/m3 (uncalibrated)", "XPS blue 2024"}));
    // Nothing but the materials' own files is left: no temporary file of a save.
    std::vector<std::string> files;
    // One file is expected though two materials are listed, since the built-in one has no file.
    // The listing also shows that the rename did not leave "XPS blue.toml" behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"XPS blue 2024.toml"});
}

TEST_F(MaterialLibrary, refuses_names_and_changes_it_cannot_make) {
    // This material serves two purposes: it is the target of the rename rows, and its unchanged
    // state after all the refusals shows that a refused step alters nothing.
    Material kept = measuredMaterial();
    kept.name = "kept";
    saveMaterial(kept);
    const std::string f = folder();
    const struct {
        const char* name;
        std::function<void()> step;
        std::string error;
    } cases[] = {
        {"slash",
         [] {
             Material m;
             m.name = "EPS 20/30";
             saveMaterial(m);
         },
         "\"EPS 20/30\" cannot name a material file in " + f + ": it holds a \"/\""},
        {"leading dot",
         [] {
             Material m;
             m.name = ".hidden";
             saveMaterial(m);
         },
         "\".hidden\" cannot name a material file in " + f + ": it begins with \".\""},
        {"control character",
         [] {
             Material m;
             m.name = "a\nb";
             saveMaterial(m);
         },
         "\"a\nb\" cannot name a material file in " + f + ": it holds a control character"},
        {"empty", [] { saveMaterial(Material{}); },
         "\"\" cannot name a material file in " + f + ": it is empty"},
        {"over a built-in", [] { saveMaterial(builtInMaterials().front()); },
         "\"EPS 20 kg/m3\" is a built-in starting material: it cannot be saved over"},
        {"delete a built-in", [] { deleteMaterial("EPS 20 kg/m3"); },
         "\"EPS 20 kg/m3\" is a built-in starting material: it cannot be deleted"},
        {"rename a built-in", [] { renameMaterial("EPS 20 kg/m3", "mine"); },
         "\"EPS 20 kg/m3\" is a built-in starting material: it cannot be renamed"},
        {"delete a missing one", [] { deleteMaterial("gone"); },
         "No material \"gone\" in the library (" + f + ")"},
        {"rename a missing one", [] { renameMaterial("gone", "here"); },
         "No material \"gone\" in the library (" + f + ")"},
        {"rename onto another", [] { renameMaterial("kept", "kept"); },
         "A material \"kept\" is already in the library (" + f + ")"},
        {"rename to a path", [] { renameMaterial("kept", "../kept"); },
         "\"../kept\" cannot name a material file in " + f + ": it holds a \"/\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows pin down less obvious rules. Renaming "kept" to its own name is refused,
        // because the name is taken, if only by itself. "../kept" both begins with "." and holds a
        // "/"; the slash is the fault reported, so swapping those two checks would change the
        // message.
        EXPECT_EQ(errorOf(c.step), c.error);
    }
    EXPECT_EQ(findMaterial("kept"), kept);
}

TEST_F(MaterialLibrary, a_broken_file_is_named) {
    std::filesystem::create_directories(folder());
    // The stream is a temporary, so it is closed and its text written out by the end of this
    // statement, before the library is read.
    std::ofstream(folder() + "/bad.toml") << "name = \"bad\"\nkerf = 1\n";
    // One unreadable file makes the whole listing fail with its path and position, instead of
    // being passed over in silence.
    EXPECT_EQ(errorOf([] { listMaterials(); }), folder() + "/bad.toml:2:1: unknown key \"kerf\"");
    EXPECT_EQ(errorOf([] { findMaterial("bad"); }),
              folder() + "/bad.toml:2:1: unknown key \"kerf\"");
}

// The example wing panel beside its airfoils, its [material] table as given.
class MaterialJob : public MaterialLibrary {
  protected:
    // Returns the path of a copy of the example job whose text from "[material]" up to "[entry]"
    // is replaced. This relies on the example keeping the two tables in that order. Each call
    // writes the same job.toml, so a path from an earlier call names the newest job.
    std::string job(const std::string& material) {
        std::ifstream in(KORVEX_EXAMPLES "/wing_panel.toml");
        std::stringstream text;
        text << in.rdbuf();
        std::string toml = text.str();
        const std::size_t from = toml.find("[material]");
        const std::size_t to = toml.find("[entry]");
        toml.replace(from, to - from, "[material]\n" + material + "\n");
        // The airfoils are copied beside the job for it to find. Tests call this more than once in
        // one folder, which is why existing copies are overwritten.
        for (const char* airfoil : {"root_naca2412.dat", "tip_naca0010.dat"})
            std::filesystem::copy_file(std::string(KORVEX_EXAMPLES "/") + airfoil, dir_ / airfoil,
                                       std::filesystem::copy_options::overwrite_existing);
        return file("job.toml", toml);
    }

    // A material of the library measured from `slowest` to `fastest` mm/s.
    static Material measured(const std::string& name, double a, double b, double slowest,
                             double fastest) {
        Material m;
        m.name = name;
        // Three speeds are the fewest a fit accepts, so the middle is added to the two ends: 1 and
        // 6 give 1, 3.5 and 6. Without noise the fit returns a and b to rounding.
        m.measurements = stripsOf(a, b, {slowest, (slowest + fastest) / 2, fastest}, 0, 0);
        m.fit = fitKerf(m.measurements);
        return m;
    }

    // A missing line comes back as text instead of failing, so a test can expect its absence as
    // "(no line Material: )".
    static std::string lineOf(const std::string& text, const std::string& start) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(start))
                return line;
        return "(no line " + start + ")";
    }
};

TEST_F(MaterialJob, a_job_naming_a_library_material_plans_with_its_kerf) {
    const Material blue = measured("XPS blue", 0.3, 0.9, 1, 6);
    saveMaterial(blue);
    const std::string path = job("name = \"XPS blue\"");
    const Job read = readJob(path);
    // The comparison is with the fit's a, not with 0.3: the fit can differ from it in the last
    // digits, and the job must take over the library's value exactly.
    EXPECT_EQ(read.setup.kerfA, blue.fit->a);
    EXPECT_EQ(read.setup.kerfB, blue.fit->b);
    const JobPlan plan = planJob(read);
    // The root is cut at the job's 3 mm/s: a + b / 3.
    EXPECT_NEAR(plan.parts[0].root().kerf, 0.3 + 0.9 / 3, 1e-9);
    const std::string summary = jobSummaryText(read, plan);
    EXPECT_EQ(lineOf(summary, "Material: "),
              "Material: XPS blue from the library: kerf_a 0.3, kerf_b 0.9, measured at 1 to 6 "
              "mm/s");

    // Saved by Korvex, the job keeps the kerf and plans without the library.
    writeJobFile(path, read);
    // Deleting before reading back is the point of this step. Had the saved job held the name
    // alone, readJob would now refuse it for want of kerf_a and kerf_b. The Material line goes
    // too, as the library no longer has anything under that name to report.
    deleteMaterial("XPS blue");
    const Job again = readJob(path);
    EXPECT_EQ(again, read);
    EXPECT_EQ(lineOf(jobSummaryText(again, planJob(again)), "Material: "), "(no line Material: )");
}

TEST_F(MaterialJob, a_job_naming_a_missing_material_is_refused_naming_the_folder) {
    const std::string path = job("name = \"XPS blue\"");
    EXPECT_EQ(errorOf([&] { readJob(path); }),
              path + ":44:8: No material \"XPS blue\" in the library (" + folder() +
                  "), and the job gives no \"material.kerf_a\" and \"material.kerf_b\": give "
                  "them, or save the material there (korvex-cli calibrate --fit "
                  "MEASUREMENTS.csv --save NAME)");
    // Without a name the kerf is the job's to give, as it always was.
    EXPECT_EQ(errorOf([&] { readJob(job("kerf_b = 1")); }),
              path + ":43:1: missing key \"material.kerf_a\"");
}

// The Material line appears when the library's measured kerf was used or when the job's own kerf
// overrides the library's. It is left out for a built-in used as it stands and for a name the
// library lacks, which is accepted because the job gives both kerf values. The kerf line names the
// material in all four rows.
TEST_F(MaterialJob, the_summary_says_whose_kerf_it_used) {
    saveMaterial(measured("XPS blue", 0.3, 0.9, 1, 6));
    const struct {
        const char* name;
        std::string material;
        std::string line;   // the summary's Material line
        std::string marker; // the end of the first part's kerf line
    } cases[] = {
        {"the job's own kerf", "name = \"XPS blue\"\nkerf_a = 0.35\nkerf_b = 1",
         "Material: XPS blue: the job's kerf_a 0.35, kerf_b 1 used, not the library's kerf_a 0.3, "
         "kerf_b 0.9",
         "(XPS blue)"},
        {"a built-in starting material", "name = \"EPS 20 kg/m3\"", "(no line Material: )",
         "(EPS 20 kg/m3, uncalibrated)"},
        {"a built-in's kerf changed", "name = \"EPS 20 kg/m3\"\nkerf_a = 0.5\nkerf_b = 1.2",
         "Material: EPS 20 kg/m3 (uncalibrated): the job's kerf_a 0.5, kerf_b 1.2 used, not the "
         "library's kerf_a 0.4, kerf_b 1.2",
         "(EPS 20 kg/m3, uncalibrated)"},
        {"a name the library lacks", "name = \"foam\"\nkerf_a = 0.4\nkerf_b = 1.2",
         "(no line Material: )", "(foam)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Job read = readJob(job(c.material));
        const std::string summary = jobSummaryText(read, planJob(read));
        EXPECT_EQ(lineOf(summary, "Material: "), c.line);
        EXPECT_TRUE(lineOf(summary, "  Kerf: ").ends_with(c.marker)) << summary;
    }
}

// A slow-down widens the kerf by b / v_kept - b / v_designed, and more than 0.2 mm is reported.
// From 3 mm/s, a b of 1.2 reaches that limit at 2 mm/s (0.6 - 0.4), while a b of 0.1 reaches it
// only near 0.43 mm/s. That is why the rows with the small b isolate the speed-range guards.
TEST_F(MaterialJob, guards_warn_of_speeds_outside_the_measured_range_and_of_slow_downs) {
    const struct {
        const char* name;
        Material material;
        std::string kerf; // the job's, over the library's
        std::vector<std::string> starts;
        const char* within = ""; // in the first guard
    } cases[] = {
        // The root at 3 mm/s, the tip slower; the machine's corners slow a few steps.
        {"within the speeds, small b", measured("m", 0.3, 0.1, 1, 6), "", {}},
        {"within the speeds, the example's b",
         measured("m", 0.3, 1.2, 1, 6),
         "",
         {"Part 1: "},
         " slow-downs of the machine widen the kerf more than 0.2 mm; the most at step "},
        {"measured faster than the tip runs",
         measured("m", 0.3, 0.1, 2.5, 6),
         "",
         {"Part 1: the tip face's speeds "}},
        {"measured slower than the root runs",
         measured("m", 0.3, 0.1, 1, 2.5),
         "",
         {"Part 1: the root face's speeds ", "Part 1: the tip face's speeds "}},
        {"the job's b, not the library's",
         measured("m", 0.3, 0.1, 1, 6),
         "\nkerf_a = 0.3\nkerf_b = 1.2",
         {"Part 1: "},
         " slow-downs of the machine widen the kerf more than 0.2 mm; the most at step "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use the name "m", so each save replaces the material of the row before.
        saveMaterial(c.material);
        const Job read = readJob(job("name = \"m\"" + c.kerf));
        const JobPlan plan = planJob(read);
        // The exact count makes an unexpected guard fail the row, and it must hold before the
        // guards are indexed below.
        ASSERT_EQ(plan.kerfGuards.size(), c.starts.size())
            << ::testing::PrintToString(plan.kerfGuards);
        const std::string summary = jobSummaryText(read, plan);
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_TRUE(plan.kerfGuards[i].starts_with(c.starts[i])) << plan.kerfGuards[i];
            EXPECT_NE(summary.find("\nWarning: " + plan.kerfGuards[i]), std::string::npos);
        }
        if (!c.starts.empty()) {
            // Rows that give no inner text have "", which is found in any string, so they pass
            // here on their opening words alone.
            EXPECT_NE(plan.kerfGuards[0].find(c.within), std::string::npos) << plan.kerfGuards[0];
        }
    }
}

// One part cut straight along x at both faces, 2 mm a step in 1 s (2 mm/s): the guards on
// toolpaths made to order.
struct StraightCut {
    Job job;
    JobPlan plan;
    // The path as planned, kept apart from plan.toolpath, which stands for what the machine will
    // run. A test that changes the toolpath alone makes the machine slow down; changing both
    // alters the design itself, which is no slow-down.
    TVertexArray designed;

    explicit StraightCut(double kerfB, std::optional<Material> material) {
        job.setup.gTower = 1000;
        job.setup.kerfB = kerfB;
        PartPlan part;
        part.title = "Part 1";
        part.g.position = 700;
        part.d.position = 300;
        // Steps are named by the point they end at. Point 1 is where the cut begins, so step 1
        // belongs to the lead-in and the steps after it up to point 6 run in the foam.
        part.entry = 0;
        part.cutFirst = 1;
        part.cutLast = 6;
        part.exit = 7;
        plan.parts.push_back(part);
        // T is the time of the step that ends at the point, so the first point has 0. Both ends of
        // the wire move alike, so any plane between them runs at the same 2 mm/s and the positions
        // set above do not affect the speeds.
        for (int i = 0; i <= 7; ++i)
            designed.push_back({i == 0 ? 0.0 : 1.0, 2.0 * i, 0, 2.0 * i, 0});
        plan.toolpath = designed;
        plan.material = std::move(material);
    }
};

// Each row changes one thing in the straight cut and lists every guard expected, so an extra guard
// fails it too. The rows with a built-in material or none repeat the slow-down that is reported
// for the measured one, and expect silence.
TEST(KerfGuards, dwells_and_slow_downs_in_the_foam) {
    Material measured;
    measured.name = "m";
    KerfFit fit;
    fit.a = 0.3;
    fit.b = 1.2;
    fit.minSpeed = 1;
    fit.maxSpeed = 4;
    measured.fit = fit;
    const struct {
        const char* name;
        // This b goes into the job, while the material's fit keeps 1.2. The row with 0.2 shows
        // which one counts: slowing from 2 to 1 mm/s adds 0.2 - 0.1 = 0.1 mm, below the limit,
        // whereas the fit's b would add 0.6 and be reported.
        double kerfB;
        std::optional<Material> material;
        std::function<void(StraightCut&)> change;
        std::vector<std::string> guards;
    } cases[] = {
        {"as designed", 1.2, measured, [](StraightCut&) {}, {}},
        // b / v_kept - b / v_designed at 1 and 2 mm/s: 1.2 - 0.6 at both faces.
        {"a step at twice its time",
         1.2,
         measured,
         [](StraightCut& c) { c.plan.toolpath[3].T = 2; },
         {"Part 1: 1 slow-down of the machine widens the kerf more than 0.2 mm; the most at step "
          "3, 0.6 mm wider at the root face"}},
        {"slowed, a small b", 0.2, measured, [](StraightCut& c) { c.plan.toolpath[3].T = 2; }, {}},
        {"a dwell in the foam",
         1.2,
         measured,
         [](StraightCut& c) {
             // Moving point 4 and all later ones back by 2 mm puts points 3 and 4 both at x = 6.
             // Step 4 then has no length, while the steps after it keep their 2 mm and their
             // speed. Both paths are moved, so the dwell is part of the design.
             for (TVertexArray* path : {&c.plan.toolpath, &c.designed})
                 for (std::size_t i = 4; i < path->size(); ++i) {
                     (*path)[i].XG -= 2;
                     (*path)[i].XD -= 2;
                 }
             c.plan.toolpath[4].T = c.designed[4].T = 0.5;
         },
         {"Part 1: 1 dwell in the foam, the first at step 4 (0.5 s): the kerf model widens the "
          "kerf without bound where the wire stands"}},
        {"a dwell in the lead-in",
         1.2,
         measured,
         [](StraightCut& c) {
             // Points 0 and 1 now coincide, a dwell before the foam. Step 2 has to cover 4 mm in
             // its 1 s, and its 4 mm/s equals the fastest measured speed, so the row also shows
             // that the ends of the range count as inside.
             c.plan.toolpath[1].XG = c.plan.toolpath[1].XD = 0;
             c.designed[1] = c.plan.toolpath[1];
         },
         {}},
        {"faster than measured",
         1.2,
         measured,
         [](StraightCut& c) { c.plan.toolpath[5].T = c.designed[5].T = 0.4; },
         {"Part 1: the root face's speeds 2 to 5 mm/s reach outside the 1 to 4 mm/s \"m\" was "
          "measured at: its kerf there is a guess",
          "Part 1: the tip face's speeds 2 to 5 mm/s reach outside the 1 to 4 mm/s \"m\" was "
          "measured at: its kerf there is a guess"}},
        {"a starting material has no range",
         1.2,
         builtInMaterials().front(),
         [](StraightCut& c) { c.plan.toolpath[3].T = 2; },
         {}},
        {"no material", 1.2, std::nullopt, [](StraightCut& c) { c.plan.toolpath[3].T = 2; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cut is built for each row, so one row's change cannot carry over into the next.
        StraightCut cut(c.kerfB, c.material);
        c.change(cut);
        EXPECT_EQ(kerfGuards(cut.job, cut.plan, cut.designed), c.guards);
    }
}

} // namespace
} // namespace korvex
