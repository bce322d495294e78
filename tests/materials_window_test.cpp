// The Materials window: the library as listed, the fit of typed measurements with its plot, and
// saving, renaming and deleting a material, against a library in a test folder.
#include "fake_dialogs.h"
#include "ui/materials_window.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace korvex;
using korvex::test::FakeDialogs;

// Drives a real MaterialsWindow through its buttons and fields, then checks its widgets and the
// files on disk. Before each test, init empties the materials folder and builds fresh dialogs,
// owner and window; cleanup destroys them afterwards, so no test sees what another saved.
// FakeDialogs stands in for the user: a test queues answers before a click and reads the recorded
// warnings after it. The data folder is shared by the whole run and must be set up before the
// first window is made.
class MaterialsWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir data;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<QWidget> owner;
    // Nothing here deletes this pointer directly: cleanup destroys owner first, then clears it, so
    // it is valid only between init and cleanup.
    MaterialsWindow* window = nullptr;

    // Must match the place the library derives from XDG_DATA_HOME, which initTestCase points at
    // the temporary folder.
    QString folder() const { return data.path() + "/korvex/materials"; }
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < window->list->count(); ++i)
            names << window->list->item(i)->text();
        return names;
    }
    // Strips whose measured widths follow kerf = a + b / v exactly, less `slip` on the last.
    void typeStrips(double a, double b, std::initializer_list<double> speeds, double slip = 0) {
        // Drops the rows already shown, so the fit sees the typed strips and no others.
        window->table->setRowCount(0);
        int i = 0;
        for (const double v : speeds) {
            window->addRowButton->click();
            // With a = 0.4, b = 1.2 and v = 1 the kerf is 1.6, so the width typed is 10 - 1.6 =
            // 8.4. The counter goes up inside the comparison, which makes it true for the last
            // strip alone.
            const double width = 10 - (a + b / v) - (++i == int(speeds.size()) ? slip : 0);
            // The button's click is handled before it returns, so the new row is already the last
            // one.
            const int row = window->table->rowCount() - 1;
            window->table->setItem(row, 0, new QTableWidgetItem(QString::number(v)));
            window->table->setItem(row, 1, new QTableWidgetItem(QString::number(width, 'f', 4)));
            window->table->setItem(row, 2, new QTableWidgetItem(QString::number(width, 'f', 4)));
        }
    }
    // Saves a picture only if the environment variable names a folder; an ordinary run returns at
    // once without the wait.
    void look(const char* name) {
        const QString shots = qEnvironmentVariable("KORVEX_MATERIALS_SHOTS");
        if (shots.isEmpty())
            return;
        QTest::qWait(100);
        window->grab().save(shots + "/" + name + ".png");
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(data.isValid());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        korvex::test::useTestSettings("korvex_materials_window_tests");
    }
    void init() {
        // The folder may not exist yet, as before the first test, so the result is not checked.
        QDir(folder()).removeRecursively();
        dialogs = std::make_unique<FakeDialogs>();
        owner = std::make_unique<QWidget>();
        window = new MaterialsWindow(*dialogs, *owner);
        window->show();
    }
    void cleanup() {
        owner.reset();
        window = nullptr;
    }

    void built_in_materials_are_marked_uncalibrated() {
        const QStringList names = listed();
        QVERIFY2(!names.isEmpty(), "the starting materials are listed");
        for (const QString& n : names)
            QVERIFY2(n.endsWith(" (uncalibrated)"), qPrintable(n));
        QCOMPARE(window->list->currentRow(), 0);
        QVERIFY(!window->renameButton->isEnabled());
        QVERIFY2(window->fitText->text().startsWith("Starting values, measured by nobody"),
                 qPrintable(window->fitText->text()));
        QVERIFY(!window->deleteButton->isEnabled());
        QVERIFY(!window->name->text().isEmpty());
    }

    // The fit of strips made from known values gives them back, fills the table's kerf,
    // prediction and residual, and plots both faces and the curve with named axes.
    void fit_shows_the_model_and_plots_it() {
        // Each of these speeds gives a kerf with one decimal, so rounding widths to four places
        // loses nothing and the errors and residuals can be compared with 0.
        typeStrips(0.4, 1.2, {1, 1.5, 2, 3, 4, 6});
        window->fitButton->click();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        const QString shown = window->fitText->text();
        QVERIFY2(
            shown.startsWith("kerf = a + b / speed: a = 0.4 ± 0 mm, b = 1.2 ± 0 mm²/s, R² = 1"),
            qPrintable(shown));
        QVERIFY2(shown.contains("Measured from 1 to 6 mm/s"), qPrintable(shown));
        QCOMPARE(window->table->item(0, 3)->text(), "1.6"); // 0.4 + 1.2 / 1
        QCOMPARE(window->table->item(0, 5)->text(), "0");
        const QList<QAbstractSeries*> series = window->chartView->chart()->series();
        QCOMPARE(series.size(), 3);
        QCOMPARE(static_cast<QScatterSeries*>(series[0])->count(), 6);
        QCOMPARE(series[0]->name(), "Root face");
        QCOMPARE(series[2]->name(), "Fitted: 0.4 + 1.2 / speed");
        QStringList titles;
        for (QAbstractAxis* axis : window->chartView->chart()->axes())
            titles << axis->titleText();
        QCOMPARE(titles, (QStringList{"Speed (mm/s)", "Kerf (mm)"}));
        // The list taking the focus keeps what was typed.
        window->list->setFocus();
        // Lets the event loop run, so that a reload set off by the focus change would show before
        // the rows are counted.
        QTest::qWait(50);
        QCOMPARE(window->table->rowCount(), 6);
        look("fit");
    }

    void fit_with_two_speeds_is_refused() {
        typeStrips(0.4, 1.2, {2, 4});
        window->fitButton->click();
        QCOMPARE(dialogs->warningTitles, QStringList{"Fit"});
        QCOMPARE(window->chartView->chart()->series().size(), 2); // the points, no curve
    }

    // Saved into the library's folder, listed, renamed and deleted there.
    void save_rename_and_delete() {
        typeStrips(0.35, 1.0, {1, 2, 3, 4});
        window->name->setText("Blue XPS");
        window->foam->setText("XPS");
        window->density->setText("30");
        window->heat->setText("12 V 2.1 A");
        window->saveButton->click();
        QVERIFY2(dialogs->warnings.isEmpty(), qPrintable(dialogs->warnings.join('\n')));
        QVERIFY(QFile::exists(folder() + "/Blue XPS.toml"));
        // The match is on the whole text, so a measured material must be listed without the "
        // (uncalibrated)" ending.
        QVERIFY(listed().contains("Blue XPS"));
        QCOMPARE(window->list->currentItem()->text(), "Blue XPS");
        QVERIFY(window->renameButton->isEnabled());

        // The new name has to be queued first, because the click runs the whole rename before
        // returning.
        dialogs->texts = {QString("Blue XPS 30")};
        window->renameButton->click();
        QVERIFY(QFile::exists(folder() + "/Blue XPS 30.toml"));
        QVERIFY(!QFile::exists(folder() + "/Blue XPS.toml"));
        QCOMPARE(window->list->currentItem()->text(), "Blue XPS 30");
        // The heat text must survive the rename, not just the file's name.
        QCOMPARE(window->heat->text(), "12 V 2.1 A");

        dialogs->choices = {1}; // Cancel keeps it
        window->deleteButton->click();
        QVERIFY(QFile::exists(folder() + "/Blue XPS 30.toml"));
        // Choice 0 confirms the deletion, so the file and its list entry must both go.
        dialogs->choices = {0};
        window->deleteButton->click();
        QVERIFY(!QFile::exists(folder() + "/Blue XPS 30.toml"));
        QVERIFY(!listed().contains("Blue XPS 30"));
    }
};

QTEST_MAIN(MaterialsWindowTest)
#include "materials_window_test.moc"
