// Machine → Materials…: the library of measured materials, the measurements of a calibration
// cut with the fitted kerf model and its plot, and a new calibration job.
#pragma once

#include "materials/kerf_fit.h"
#include "materials/material.h"

#include <QWidget>

#include <optional>

class QChartView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace korvex {

class Dialogs;

class MaterialsWindow : public QWidget {
    Q_OBJECT

  public:
    // A window of its own, kept by `owner`; asks and warns through `dialogs`.
    MaterialsWindow(Dialogs& dialogs, QWidget& owner);

    // The library
    QListWidget* list; // each material, the built-in ones marked uncalibrated
    QPushButton* renameButton;
    QPushButton* deleteButton;
    QPushButton* newCalibrationButton;
    // The material shown
    QLineEdit* name;
    QLineEdit* foam;
    QLineEdit* density;
    QLineEdit* wire;
    QLineEdit* heat;
    // Its measurements: speed, root, tip, then the fit's kerf, prediction and residual
    QTableWidget* table;
    QPushButton* addRowButton;
    QPushButton* removeRowButton;
    QPushButton* openCsvButton;
    QLineEdit* width;
    QPushButton* fitButton;
    QLabel* fitText;
    QChartView* chartView;
    QPushButton* saveButton;

    // The library read again, `select` chosen where it is there.
    void refreshList(const QString& select = {});
    void materialChosen();
    void renameMaterial();
    void deleteMaterial();
    void newCalibrationJob();
    void addRow();
    void removeRow();
    void openMeasurements();
    void fit();
    void save();

  private:
    void createControls();
    void layoutControls();
    void connectControls();
    void showMaterial(const Material& material);
    void showMeasurements(const std::vector<KerfMeasurement>& rows);
    std::vector<KerfMeasurement> measurements() const;
    double programmedWidth() const;
    void showFit(const std::optional<KerfFit>& fit);
    void plot(const std::vector<KerfMeasurement>& rows, const std::optional<KerfFit>& fit);
    QString chosenName() const;

    Dialogs& dialogs_;
    std::optional<KerfFit> fit_;
    bool chosenIsBuiltIn_ = false;
};

} // namespace korvex
