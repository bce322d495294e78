// Unsaved work asked about before it goes: the job dialog's Cancel, Esc and close button, and the
// main window's Quit, New job…, Open job… and Open Recent over a job loaded with changes.
#include "fake_dialogs.h"
#include "job/job_file.h"
#include "model/number_text.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/file_names.h"
#include "ui/job_dialog.h"
#include "ui/main_window.h"
#include "ui/recent_files.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace korvex;
using korvex::test::example;
using korvex::test::FakeDialogs;

namespace {

double spanOf(const Job& job) {
    return std::get<PanelPart>(job.parts.at(0).kind).span;
}

// The three answers, and Save with its file dialog cancelled.
struct Answer {
    const char* name;
    int choice;                      // Save, Discard, Cancel
    std::optional<QString> saveFile; // the Save job dialog's answer: a file name in the folder
    bool goesOn;                     // the command that asked goes on
    bool saved;                      // the changed job is in the file answered
};
const Answer kAnswers[] = {
    {"Save", 0, QString("saved.toml"), true, true},
    {"Save, its file dialog cancelled", 0, std::nullopt, false, false},
    {"Discard", 1, std::nullopt, true, false},
    {"Cancel", 2, std::nullopt, false, false},
};

} // namespace

class UnsavedWorkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm2> help;
    QTemporaryDir dir;
    QString jobPath; // a copy of the wing panel example and its profiles, to open and change

  private Q_SLOTS:
    void initTestCase() {
        korvex::test::useTestSettings("korvex_unsaved_work_tests");
        jobPath = dir.filePath("wing_panel.toml");
        for (const char* name : {"wing_panel.toml", "root_naca2412.dat", "tip_naca0010.dat"})
            QVERIFY(QFile::copy(example(name), dir.filePath(name)));
    }
    void init() {
        QSettings().clear();
        dialogs = std::make_unique<FakeDialogs>();
        help = std::make_unique<TForm2>();
        QFile::remove(dir.filePath("saved.toml"));
    }

    // Each way of closing the dialog, with each answer; a field changed and changed back, or
    // changes saved first, ask nothing.
    void job_dialog_asks_before_dropping_changes() {
        struct Close {
            const char* name;
            std::function<void(JobDialog&)> close;
        };
        const Close closes[] = {
            {"Cancel", [](JobDialog& d) { d.cancelButton->click(); }},
            {"Esc", [](JobDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
            {"close button", [](JobDialog& d) { d.close(); }},
        };
        const Job job = readJob(pathText(jobPath));
        for (const Close& c : closes) {
            for (const Answer& a : kAnswers) {
                qInfo() << c.name << a.name;
                FakeDialogs asked;
                JobDialog dialog(asked, job, jobPath);
                dialog.show();
                QSignalSpy finished(&dialog, &QDialog::finished);
                dialog.panelField("span")->setText("512");
                asked.choices = {a.choice};
                if (a.saveFile)
                    asked.answers = {dir.filePath(*a.saveFile)};
                c.close(dialog);
                QCOMPARE(asked.questions,
                         QStringList{"wing_panel.toml - Job: Save the changes to "
                                     "wing_panel.toml before closing the job dialog?"});
                QCOMPARE(finished.size(), a.goesOn ? 1 : 0);
                QCOMPARE(dialog.isVisible(), !a.goesOn);
                QVERIFY(!dialog.planned());
                if (a.choice == 0)
                    QCOMPARE(asked.offered, QStringList{jobPath});
                QCOMPARE(QFile::exists(dir.filePath("saved.toml")), a.saved);
                if (a.saved)
                    QCOMPARE(spanOf(readJob(pathText(dir.filePath("saved.toml")))), 512.0);
                QCOMPARE(spanOf(readJob(pathText(jobPath))), spanOf(job));
                QFile::remove(dir.filePath("saved.toml"));
            }
        }
        const std::function<void(JobDialog&)> unchanged[] = {
            [](JobDialog&) {},
            [](JobDialog& d) {
                const QString was = d.panelField("span")->text();
                d.panelField("span")->setText("512");
                d.panelField("span")->setText(was);
            },
            [this](JobDialog& d) {
                d.panelField("span")->setText("512");
                dialogs->answers = {dir.filePath("saved.toml")};
                d.saveButton->click();
            },
        };
        for (const auto& change : unchanged) {
            JobDialog dialog(*dialogs, job, jobPath);
            dialog.show();
            change(dialog);
            QVERIFY(!dialog.changed());
            dialog.cancelButton->click();
            QVERIFY(dialogs->questions.isEmpty());
            QVERIFY(!dialog.isVisible());
        }
        // A field that does not read is a change too.
        JobDialog dialog(*dialogs, job, jobPath);
        dialog.panelField("span")->setText("5OO");
        QVERIFY(dialog.changed());
    }

    // The main window's commands that drop the job loaded, with each answer; a job loaded
    // unchanged asks nothing.
    void main_window_asks_before_dropping_an_unsaved_job() {
        struct Command {
            const char* name;
            QString question;
            // Runs the command with the file dialogs' answers before and after the question;
            // true if it went on.
            std::function<bool(MainWindow&, std::deque<std::optional<QString>>)> run;
        };
        const auto opening = [this](std::deque<std::optional<QString>> answers) {
            answers.push_front(jobPath);
            return answers;
        };
        const Command commands[] = {
            {"Quit", "Quit: Save the changes to wing_panel.toml before quitting?",
             [this](MainWindow& w, std::deque<std::optional<QString>> answers) {
                 dialogs->answers = answers;
                 return w.close();
             }},
            {"New job…", "New job: Save the changes to wing_panel.toml before starting a new job?",
             [this](MainWindow& w, std::deque<std::optional<QString>> answers) {
                 dialogs->answers = answers;
                 const int before = dialogs->modalRuns;
                 w.newJobAction->trigger();
                 return dialogs->modalRuns > before;
             }},
            {"Open job…",
             "Open job: Save the changes to wing_panel.toml before opening another job?",
             [this, opening](MainWindow& w, std::deque<std::optional<QString>> answers) {
                 dialogs->answers = opening(answers);
                 const int before = dialogs->modalRuns;
                 w.openJobAction->trigger();
                 return dialogs->modalRuns > before;
             }},
            {"Open Recent",
             "Open job: Save the changes to wing_panel.toml before opening another job?",
             [this](MainWindow& w, std::deque<std::optional<QString>> answers) {
                 dialogs->answers = answers;
                 const int before = dialogs->modalRuns;
                 w.form().OpenRecent({RecentFile::Kind::Job, jobPath});
                 return dialogs->modalRuns > before;
             }},
        };
        for (const Command& c : commands) {
            for (const Answer& a : kAnswers) {
                qInfo() << c.name << a.name;
                MainWindow window(*dialogs, *help);
                window.show();
                loadJob(window, "512");
                dialogs->questions.clear();
                dialogs->offered.clear();
                dialogs->choices = {a.choice};
                std::deque<std::optional<QString>> answers;
                if (a.choice == 0)
                    answers = {a.saveFile ? std::optional(dir.filePath(*a.saveFile))
                                          : std::nullopt};
                const bool wentOn = c.run(window, answers);
                QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join("\n")));
                QCOMPARE(wentOn, a.goesOn);
                QCOMPARE(dialogs->questions, QStringList{c.question});
                if (a.choice == 0)
                    QCOMPARE(dialogs->offered.last(), jobPath);
                QCOMPARE(QFile::exists(dir.filePath("saved.toml")), a.saved);
                if (a.saved) {
                    QCOMPARE(spanOf(readJob(pathText(dir.filePath("saved.toml")))), 512.0);
                    QVERIFY(!window.work().editedJob()->unsaved);
                    QCOMPARE(window.work().editedJob()->path, pathText(dir.filePath("saved.toml")));
                }
                QCOMPARE(spanOf(readJob(pathText(jobPath))), 600.0);
                QFile::remove(dir.filePath("saved.toml"));
            }
            // Loaded as its file holds it: nothing to ask.
            MainWindow window(*dialogs, *help);
            window.show();
            loadJob(window, "600");
            dialogs->questions.clear();
            QVERIFY(!window.work().editedJob()->unsaved);
            QVERIFY(c.run(window, {}));
            QVERIFY(dialogs->questions.isEmpty());
        }
    }

  private:
    // Opens the job file, sets its first part's span to `span` and loads it; the job dialogs
    // after it are cancelled.
    void loadJob(MainWindow& window, const QString& span) {
        dialogs->answers = {jobPath};
        dialogs->modal = [&](QDialog& d) {
            auto& dialog = dynamic_cast<JobDialog&>(d);
            dialog.panelField("span")->setText(span);
            dialog.loadButton->click();
            return d.result() == QDialog::Accepted;
        };
        window.openJobAction->trigger();
        dialogs->modal = [](QDialog&) { return false; };
        QVERIFY(window.work().job());
        QVERIFY(window.work().editedJob());
        QCOMPARE(spanOf(window.work().editedJob()->job), readNumber(span.toStdString()));
    }
};

QTEST_MAIN(UnsavedWorkTest)
#include "unsaved_work_test.moc"
