// The main window: command buttons, settings edits, drawing area and speed chart.
#pragma once

#include "document/work_document.h"
#include "files/dxf_import.h"
#include "job/job_plan.h"
#include "model/vertex.h"
#include "model/view_settings.h"
#include "ui/dialogs.h"
#include "ui/gcode_export.h"
#include "ui/recent_files.h"
#include "view/animation.h"
#include "view/auto_scale.h"
#include "view/raster.h"
#include "view/speed_profile.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;

namespace korvex {

class PlatformTimer;
class JobDialog;
class RasterView;
class TForm2;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // `work` is the work at hand the form's commands read and change; `dialogs` answers the
    // file dialogs and message boxes; `help` is the help window.
    TForm1(WorkDocument& work, Dialogs& dialogs, TForm2& help, QWidget* parent = nullptr);
    // A form with a document of its own.
    TForm1(Dialogs& dialogs, TForm2& help, QWidget* parent = nullptr);

    // The document's toolpath, under the name the form's steps know it by; a command that
    // changes it tells the document.
    TVertexArray& Vertex;
    // The view settings, which belong to no window but live here at the edge.
    ViewSettings Settings;
    // The picture of the drawing area, shown once the first Draw or Animate has cleared it.
    Raster Canvas;
    // The animation's positions, its sub-step points and the state Timer1 and Timer2 follow.
    Animation Anim;

    // The controls keep the numbered names operators and the help text know them by; members
    // stand in the form's order.
    QPushButton* Button1; // Open .cut file
    FileDialog OpenDialog1{FileDialog::Kind::Open, QStringLiteral("Open existing file"), {}};
    RasterView* Image1;    // the drawing area
    QPushButton* Button2;  // Draw
    QPushButton* Button3;  // Animate
    PlatformTimer* Timer1; // the animation's segment steps
    QLabel* Label1;        // "TimeScale"
    QLineEdit* Edit1;      // TimeScale
    QLabel* Label2;        // "Scale"
    QLineEdit* Edit2;      // Scale
    QLabel* Label3;        // "OffsetX"
    QLineEdit* Edit3;      // OffsetX
    QLabel* Label4;        // "OffsetY"
    QLineEdit* Edit4;      // OffsetY
    QPushButton* Button4;  // Set
    QPushButton* Button5;  // XG DXF
    QLabel* Label5;        // "XD Offset"
    QLineEdit* Edit5;      // XDOffset
    QLabel* Label6;        // "YD Offset"
    QLineEdit* Edit6;      // YDOffset
    QPushButton* Button6;  // XD DXF
    QLabel* Label7;        // "Speed"
    QLineEdit* Edit7;      // Speed
    QPushButton* Button7;  // Save
    FileDialog SaveDialog1{FileDialog::Kind::Save, QStringLiteral("Save file as"), {}};
    QLineEdit* Edit8;      // the timing reference, read by the DXF imports ("XG" or "XD")
    QLabel* Label8;        // "Speed Calculation"
    PlatformTimer* Timer2; // the animation's sub-steps
    QPushButton* Button8;  // Help
    // Label9 stands over Edit11 and Label11 over Edit9 (see createControls).
    QLabel* Label9;                 // "XG axis position"
    QLabel* Label10;                // "XG position"
    QLabel* Label11;                // "XD position"
    QLineEdit* Edit9;               // XD position, read by .pcut process
    QLineEdit* Edit10;              // XG position, read by .pcut process
    QLineEdit* Edit11;              // XG axis position, read by .pcut process
    QPushButton* Button9;           // .pcut process
    QPushButton* Button10;          // AutoScale
    QChartView* Chart1 = nullptr;   // made on the first Get Speed Profile, with its two series
    QLineSeries* Series1 = nullptr; // D speeds
    QLineSeries* Series2 = nullptr; // G speeds
    QPushButton* Button11;          // Get Speed Profile
    QPushButton* Button12;          // Translate, never shown

    GcodeExportDialogs ExportDialogs; // File → Export G-code…
    FileDialog OpenJobDialog{
        FileDialog::Kind::Open,
        QStringLiteral("Open job"),
        {},
        QStringLiteral("Jobs (*.korvex.toml *.toml);;All files (*)")}; // File → Open job…
    FileDialog OpenProgramDialog{
        FileDialog::Kind::Open,
        QStringLiteral("Open program"),
        {},
        QStringLiteral("G-code programs (*.ngc *.nc *.gcode *.tap *.txt);;All files (*)")};
    FileDialog OpenProgramProfileDialog{FileDialog::Kind::Open,
                                        QStringLiteral("Machine profile"),
                                        {},
                                        QStringLiteral("Machine profiles (*.toml)")};

    // Whether an edit shows as applied (yellow) rather than edited (white).
    static bool isApplied(const QLineEdit* edit);

    // The job the toolpath was planned from, while the toolpath is that plan's: none after a cut
    // file, an import or a command that changed the toolpath.
    const std::optional<PlannedJob>& loadedJob() const { return work_.job(); }

    // Before `doing` ("quitting") drops the job loaded as edited: if it has unsaved changes, asks
    // whether to save them, titled `title`. False when the command is to stop: Cancel, or a save
    // cancelled or failed.
    bool mayDropEditedJob(const QString& title, const QString& doing);

    // Set, Draw and AutoScale as steps that other commands run; they throw on error.
    void Set();
    void Draw();
    void AutoScale(const TVertexArray& toolpath);

  Q_SIGNALS:
    // Animate started, or one of its timers ticked: where the wire now stands, if anywhere.
    void animationMoved(const std::optional<korvex::TVertex>& at);
    // File → Open program… read a program: its report, titled with its name.
    void programOpened(const QString& title, const QString& report);

  public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button10Click();
    void Button11Click();
    void Timer1Timer();
    void Timer2Timer();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button12Click();
    void ExportGcodeClick();
    void ImportProfilesClick();
    void NewJobClick();
    void OpenJobClick();
    void OpenProgramClick();
    // File → Open Recent: opens the file as Open .cut file or Open job would; a file that has
    // gone is taken off the list with a warning.
    void OpenRecent(const RecentFile& file);
    // The files named on the command line, each opened as the File menu opens its kind: a job
    // (.toml) in the job dialog, a cut file (.cut), profiles (.dxf, .dat: the first is G, a
    // second D) in Import profiles, a program (.ngc .nc .gcode .tap .txt) for the machine asked
    // for. Any other file, or a third profile, is refused with a warning.
    void openFiles(const QStringList& paths);
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void Edit4Change();
    void Edit5Change();
    void Edit6Change();
    void Edit7Change();
    void Edit8Change();
    void Edit9Change();
    void Edit10Change();
    void Edit11Change();

  private:
    TForm1(std::unique_ptr<WorkDocument> own, Dialogs& dialogs, TForm2& help, QWidget* parent);
    void createControls();
    void createChart();
    void connectHandlers();
    void setTabOrder();
    QPushButton* makeButton(const QString& caption, int x, int y, int w, int h);
    QLineEdit* makeEdit(const QString& text, int x, int y);
    QLabel* makeLabel(const QString& caption, int x, int y);

    // Runs a command; an error ends it and is reported in the error box.
    template <class Command> void run(Command&& command);
    // Runs a command of the menu bar; an error ends it and is reported in a warning titled
    // `title`.
    template <class Command> void runMenu(const QString& title, Command&& command);
    void reportError(const std::string& message);
    // Runs an animation step; an error stops the animation and is reported once.
    template <class Step> void tick(Step&& step);
    void mirrorTimers();
    void showSpeeds(const SpeedProfile& speeds);
    ImportContext importContext();
    // Reads the cut file chosen in OpenDialog1 into the toolpath; throws on error.
    void openCutFile();
    void openJob(const QString& path);
    // Reads a G-code program for `machine` into the toolpath and reports on it.
    void openProgram(const QString& path, const QString& machine);
    // Asks for the machine the program was written for, then opens it.
    void openProgramAsking(const QString& path);
    // Reads a cut file as Open Recent does, an error shown in a warning.
    void openCutFileNamed(const QString& path);
    // Import profiles, its G and D files given (empty: as the last import left them) and
    // previewed.
    void importProfiles(const QStringList& files);
    void runJobDialog(JobDialog& dialog, const QString& title);
    // A toolpath that replaced the old one from the menu bar: fitted as AutoScale fits it but
    // inside a margin, and drawn; an open speed chart is redrawn for it. Throws on error.
    void showNewToolpath();
    // Writes Scale, OffsetX and OffsetY, applies them with Set and draws.
    void showScaled(const AutoScaleTexts& texts);
    void redrawSpeedChart();

    static void setApplied(QLineEdit* edit, bool applied);
    void tellAnimation();
    // After a new toolpath: the commands it opens to.
    void enableToolpathCommands();

    std::unique_ptr<WorkDocument> ownWork_; // the form's own, when it was given none
    WorkDocument& work_;
    Dialogs& dialogs_;
    TForm2& help_;
    std::array<QLineEdit*, 11> edits_{}; // Edit1 to Edit11
};

} // namespace korvex
