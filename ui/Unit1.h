// The main window: command buttons, settings edits, drawing area and speed chart.
#pragma once

#include "files/dxf_import.h"
#include "model/vertex.h"
#include "model/view_settings.h"
#include "ui/dialogs.h"
#include "view/animation.h"
#include "view/raster.h"
#include "view/speed_profile.h"

#include <QWidget>

#include <array>
#include <string>

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;

namespace korvex {

class PlatformTimer;
class RasterView;
class TForm2;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // `dialogs` answers the file dialogs and message boxes; `help` is the help window.
    TForm1(Dialogs& dialogs, TForm2& help, QWidget* parent = nullptr);

    // The toolpath and the view settings, which belong to no window but live here at the edge.
    TVertexArray Vertex;
    ViewSettings Settings;
    // The picture of the drawing area, shown once the first Draw or Animate has cleared it.
    Raster Canvas;
    // SegmentPos, Midpoint_Pos, Midpoint_Vertex and the state of Timer1 and Timer2.
    Animation Anim;

    // Members in the form's order.
    QPushButton* Button1;
    FileDialog OpenDialog1{FileDialog::Kind::Open, QStringLiteral("Open existing file"), {}};
    RasterView* Image1;
    QPushButton* Button2;
    QPushButton* Button3;
    PlatformTimer* Timer1;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QLabel* Label4;
    QLineEdit* Edit4;
    QPushButton* Button4;
    QPushButton* Button5;
    QLabel* Label5;
    QLineEdit* Edit5;
    QLabel* Label6;
    QLineEdit* Edit6;
    QPushButton* Button6;
    QLabel* Label7;
    QLineEdit* Edit7;
    QPushButton* Button7;
    FileDialog SaveDialog1{FileDialog::Kind::Save, QStringLiteral("Save file as"), {}};
    QLineEdit* Edit8;
    QLabel* Label8;
    PlatformTimer* Timer2;
    QPushButton* Button8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLineEdit* Edit11;
    QPushButton* Button9;
    QPushButton* Button10;
    QChartView* Chart1 = nullptr; // made on the first Get Speed Profile, with its two series
    QLineSeries* Series1 = nullptr;
    QLineSeries* Series2 = nullptr;
    QPushButton* Button11;
    QPushButton* Button12;

    // Whether an edit shows as applied (yellow) rather than edited (white).
    static bool isApplied(const QLineEdit* edit);

    // Set, Draw and AutoScale as steps that other commands run; they throw on error.
    void Set();
    void Draw();
    void AutoScale(const TVertexArray& Dat);

  public slots:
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
    void createControls();
    void createChart();
    void connectHandlers();
    void setTabOrder();
    QPushButton* makeButton(const QString& caption, int x, int y, int w, int h);
    QLineEdit* makeEdit(const QString& text, int x, int y);
    QLabel* makeLabel(const QString& caption, int x, int y);

    // Runs a command; an error ends it and is reported in the error box.
    template <class Command> void run(Command&& command);
    void reportError(const std::string& message);
    // Runs an animation step; an error stops the animation and is reported once.
    template <class Step> void tick(Step&& step);
    void mirrorTimers();
    void showSpeeds(const SpeedProfile& speeds);
    ImportContext importContext();

    static void setApplied(QLineEdit* edit, bool applied);

    Dialogs& dialogs_;
    TForm2& help_;
    std::array<QLineEdit*, 11> edits_{}; // Edit1 to Edit11
};

} // namespace korvex
