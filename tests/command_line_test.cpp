// The files named on korvex's command line: each opened as the File menu opens its kind.
#include "fake_dialogs.h"
#include "test_support.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/job_dialog.h"
#include "ui/profile_import_dialog.h"
#include "ui/recent_files.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace korvex;
using korvex::test::data;
using korvex::test::example;
using korvex::test::FakeDialogs;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    // The QFile closes when it goes out of scope, so the bytes are on disk before the caller opens
    // the path.
    QFile file(path);
    // A failing QVERIFY returns from this helper alone. The failure is recorded, but the calling
    // test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm2> help;
    std::unique_ptr<TForm1> form;

  private Q_SLOTS:
    // Qt Test calls this once, ahead of the first init(). That order matters: QSettings().clear()
    // there wipes the settings of whatever application is named at that moment.
    void initTestCase() { korvex::test::useTestSettings("korvex_command_line_tests"); }
    // Qt Test calls this before each test function, and the tests also call it themselves between
    // cases. It replaces the dialogs and the form, so answers, warnings and toolpath from earlier
    // are gone, and anything a case needs must be set after it.
    void init() {
        QSettings().clear();
        dialogs = std::make_unique<FakeDialogs>();
        help = std::make_unique<TForm2>();
        form = std::make_unique<TForm1>(*dialogs, *help);
        form->show();
    }
    // The form goes first because it was built from the other two.
    void cleanup() {
        form.reset();
        help.reset();
        dialogs.reset();
    }

    // A job opens in the job dialog, a cut file and a program become the toolpath, and the next
    // menu command offers the file as if it had been chosen there.
    void opens_each_kind_as_the_file_menu_does() {
        struct Case {
            const char* name;
            QStringList files;
            // Run after init() and before the files are opened, since it fills the newly made
            // FakeDialogs. The lambdas reach dialogs and form through this, so they see the
            // objects current when they run, not those that existed when the table was built.
            std::function<void()> answer;
            std::function<void()> check;
        };
        QString dialogKind;
        QTemporaryDir dir;
        const QString unnamedJob = dir.filePath("wing panel");
        const QString unnamedCut = dir.filePath("cut");
        QVERIFY(QFile::copy(example("wing_panel.toml"), unnamedJob));
        QVERIFY(QFile::copy(data("example.cut"), unnamedCut));
        const Case cases[] = {
            {"job",
             {example("wing_panel.toml")},
             [&] {
                 // Stands in for the user at a modal dialog. Returning false means it was not
                 // accepted, so the job is not carried out and the case ends at the dialog.
                 dialogs->modal = [&](QDialog& d) {
                     dialogKind = qobject_cast<JobDialog*>(&d) ? "job" : "other";
                     return false;
                 };
             },
             [&] {
                 QCOMPARE(dialogKind, QString("job"));
                 QCOMPARE(form->OpenJobDialog.fileName, example("wing_panel.toml"));
             }},
            {"cut file",
             {data("example.cut")},
             [] {},
             [&] {
                 QCOMPARE(form->Vertex.size(), std::size_t{3});
                 // The number has two spaces on either side, and the comparison is exact.
                 QCOMPARE(dialogs->messages, QStringList{"Total time:  45  sec"});
                 QCOMPARE(form->windowTitle(), data("example.cut"));
                 QCOMPARE(form->OpenDialog1.fileName, data("example.cut"));
             }},
            // Named without an extension, as the desktop still knows them by their first line.
            {"job with no extension",
             {unnamedJob},
             [&] {
                 dialogs->modal = [&](QDialog& d) {
                     dialogKind = qobject_cast<JobDialog*>(&d) ? "job" : "other";
                     return false;
                 };
             },
             [&] { QCOMPARE(dialogKind, QString("job")); }},
            {"cut file with no extension",
             {unnamedCut},
             [] {},
             [&] { QCOMPARE(form->Vertex.size(), std::size_t{3}); }},
            {"program",
             {example("wing.ngc")},
             [&] { dialogs->machines = {QString("linuxcnc")}; },
             [&] {
                 QCOMPARE(form->windowTitle(), example("wing.ngc") + " (linuxcnc)");
                 QCOMPARE(form->OpenProgramDialog.fileName, example("wing.ngc"));
                 // The machine was asked for once.
                 QCOMPARE(dialogs->machineOffered.size(), 1);
                 // The toolpath Open program reads from the same program.
                 const TVertexArray read = form->Vertex;
                 // A new form and new dialogs, so the answers have to be given again. The toolpath
                 // from the command line was copied first, as the form that held it is replaced
                 // here.
                 init();
                 dialogs->answers = {example("wing.ngc")};
                 dialogs->machines = {QString("linuxcnc")};
                 form->OpenProgramClick();
                 QCOMPARE(form->Vertex.size(), read.size());
                 // Keeps the comparison from passing on two empty or nearly empty toolpaths.
                 QVERIFY(read.size() > 300);
                 QVERIFY(test::rows(read) == test::rows(form->Vertex));
             }},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            // Names the running case in the log, because a failure reports just the line, which
            // all cases share.
            qInfo() << c.name;
            init();
            c.answer();
            form->openFiles(c.files);
            // Looked at before check(), so an unexpected warning is reported with its text and not
            // as a puzzling mismatch later on.
            QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
            QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join('\n')));
            // A check that fails inside the lambda returns from the lambda alone; it is recorded
            // and the loop goes on to the next case.
            c.check();
        }
    }

    // Two profiles, G then D, open in Import profiles with their pairing previewed; its Import
    // makes the toolpath.
    void opens_two_profiles_in_import_profiles_previewed() {
        // The hook below returns a bool, while QVERIFY and QCOMPARE expand to a plain return. What
        // it sees is therefore kept in these variables and checked once openFiles has returned.
        QString g, d;
        bool previewed = false;
        dialogs->modal = [&](QDialog& dialog) {
            // The cast is unchecked: it holds just as long as the dialog opened for two profiles
            // is this one.
            auto& import = static_cast<ProfileImportDialog&>(dialog);
            g = import.gFile->text();
            d = import.dFile->text();
            // Read before the click, to show that the pairing was there without the user asking
            // for it.
            previewed = import.imported().has_value();
            import.importButton->click();
            // Accepted here means that the click on Import closed the dialog with success; a
            // refused import would return false.
            return dialog.result() == QDialog::Accepted;
        };
        form->openFiles({data("example_g.dxf"), data("example_d.dxf")});
        QCOMPARE(dialogs->modalRuns, 1);
        QCOMPARE(g, data("example_g.dxf"));
        QCOMPARE(d, data("example_d.dxf"));
        QVERIFY(previewed);
        QVERIFY(!form->Vertex.empty());
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
    }

    // A file that does not read gives the warning its menu command gives; one of no kind Korvex
    // opens, or a third profile, is refused by name; the toolpath stays as it was.
    void refuses_what_the_menu_would_refuse_with_its_warning() {
        QTemporaryDir dir;
        const QString missingJob = dir.filePath("gone.korvex.toml");
        const QString badCut = dir.filePath("bad.cut");
        const QString badProgram = dir.filePath("bad.ngc");
        // Never created, and neither are the three profiles of the last case, so these refusals
        // cannot depend on what the files contain.
        const QString picture = dir.filePath("photo.png");
        writeFile(badCut, "T:1 XG:oops\n");
        // G38.2 is a probing move, which the case expects to be refused.
        writeFile(badProgram, "G21\nG38.2 X5\n");
        struct Case {
            const char* name;
            QStringList files;
            std::function<void()> menu; // the File menu's command on the same file; none: no menu
            QStringList titles;
            // Used just by the cases without a menu command; for the others the expected text is
            // taken from the menu's own run.
            QStringList warnings = {};
        };
        const Case cases[] = {
            {"missing job",
             {missingJob},
             [&] {
                 dialogs->answers = {missingJob};
                 form->OpenJobClick();
             },
             {"Open job"}},
            {"cut file that does not read",
             {badCut},
             [&] {
                 form->OpenRecent({RecentFile::Kind::CutFile, badCut});
             },
             {"Open .cut file"}},
            {"program that does not read",
             {badProgram},
             [&] {
                 dialogs->answers = {badProgram};
                 dialogs->machines = {QString("linuxcnc")};
                 form->OpenProgramClick();
                 dialogs->machines = {QString("linuxcnc")}; // and again for the command line
             },
             {"Open program"}},
            {"no kind of Korvex's",
             {picture},
             {},
             {"Open"},
             {picture + ": Korvex opens jobs (.toml), cut files (.cut), profiles (.dxf, .dat) and "
                        "G-code programs (.ngc, .nc, .gcode, .tap, .txt)."}},
            {"three profiles",
             {"a.dxf", "b.dat", "c.dxf"},
             {},
             {"Import profiles"},
             {"Import profiles takes one or two profiles, G then D; 3 were given: a.dxf, b.dat, "
              "c.dxf."}},
        };
        QVERIFY(std::size(cases) > 0);
        for (const Case& c : cases) {
            qInfo() << c.name;
            QStringList expected = c.warnings;
            QStringList titles = c.titles;
            init();
            if (c.menu) {
                // The menu's own warning, on the same file, is the one expected.
                c.menu();
                expected = dialogs->warnings;
                QCOMPARE(dialogs->warningTitles, titles);
                // Exactly one, so the comparison further down can't succeed by matching two empty
                // lists.
                QCOMPARE(expected.size(), 1);
                QVERIFY(form->Vertex.empty());
                // The machine answers the menu command left for the second run would be lost with
                // the old FakeDialogs, so they are carried over init().
                const auto machines = dialogs->machines;
                init();
                dialogs->machines = machines;
            } else {
                init();
            }
            form->openFiles(c.files);
            QCOMPARE(dialogs->warningTitles, titles);
            QCOMPARE(dialogs->warnings, expected);
            // Refused without a dialog being opened, the missing job included.
            QCOMPARE(dialogs->modalRuns, 0);
            // The form is new, so an empty toolpath here means that the refused file added
            // nothing.
            QVERIFY(form->Vertex.empty());
        }
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after
// the class because Q_OBJECT is used in a .cpp file, and the generated code needs the full class
// definition.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
