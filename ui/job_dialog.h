// File → New job / Open job: every value of a wing-panel job in one form, a preview of its plan,
// saving it as a job file and loading its toolpath into the main form.
#pragma once

#include "job/job.h"
#include "job/job_plan.h"
#include "ui/dialogs.h"
#include "view/raster.h"

#include <QDialog>
#include <QImage>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvex {

class RasterView;

// The preview's picture size and the colours of what it shows besides the toolpath (G green and
// D black, as the main drawing has them).
inline constexpr int kJobPreviewWidth = 720;
inline constexpr int kJobPreviewHeight = 240;
inline constexpr Colour kBlockGrey = rgb(160, 160, 160);
inline constexpr Colour kPartBlue = rgb(64, 96, 255);
inline constexpr Colour kWireRed = rgb(208, 0, 0);

// The job fitted to the raster, one scale for x and y, y upwards: the block's cross-section in
// grey, both placed parts, both faces' wire paths and the toolpath at both tower planes.
void drawJobPlan(Raster& raster, const Job& job, const JobPlan& plan);

// A job and the plan made from it.
struct PlannedJob {
    Job job;
    JobPlan plan;
};

class JobDialog : public QDialog {
    Q_OBJECT

  public:
    // `path` is the file the job was read from, empty for a new one: Save job offers it.
    JobDialog(Dialogs& dialogs, const Job& job, const QString& path = {},
              QWidget* parent = nullptr);

    // Fills the fields from `job`; the values the form does not show (a DXF's layer and
    // nearest point) are kept as they are for the next job().
    void setJob(const Job& job);
    // The job as the fields stand. Throws Error naming the field whose text is not a number.
    Job job() const;

    // The plan of the last Preview or Load, nothing after a failure.
    const std::optional<PlannedJob>& planned() const { return planned_; }
    // The preview's picture (null before the first Preview).
    QImage previewImage() const;

    QLineEdit* rootFile;
    QPushButton* rootBrowse;
    QLineEdit* rootChord;
    QLineEdit* tipFile;
    QPushButton* tipBrowse;
    QLineEdit* tipChord;
    QComboBox* machine; // a built-in name, or a profile file's path typed or browsed
    QPushButton* machineBrowse;

    QLineEdit* span;
    QLineEdit* rootFace;
    QComboBox* rootTower; // "G", "D"
    QLineEdit* panelX;
    QLineEdit* panelY;
    QLineEdit* sweep;
    QLineEdit* washout;
    QLineEdit* pivot;
    QLineEdit* tipOffset;

    QLineEdit* gTower;

    QLineEdit* dFace;
    QLineEdit* gFace;
    QLineEdit* blockFront;
    QLineEdit* blockBack;
    QLineEdit* blockBottom;
    QLineEdit* blockHeight;

    QLineEdit* speed;
    QComboBox* speedAt; // "root", "tip", "faster"
    QLineEdit* tolerance;
    QLineEdit* corner;

    QLineEdit* material;
    QLineEdit* kerfA;
    QLineEdit* kerfB;

    QComboBox* entryFrom; // "above", "point"
    QLineEdit* safeHeight;
    QLineEdit* entryRootX;
    QLineEdit* entryRootY;
    QLineEdit* entryTipX;
    QLineEdit* entryTipY;

    QPushButton* previewButton;
    RasterView* preview;
    QLabel* message; // the plan's summary under the preview, or the error in its place
    QPushButton* saveButton;
    QPushButton* loadButton;
    QPushButton* cancelButton;

    FileDialog rootDialog{FileDialog::Kind::Open,
                          QStringLiteral("Open root profile"),
                          {},
                          QStringLiteral("Profiles (*.dat *.dxf);;All files (*)")};
    FileDialog tipDialog{FileDialog::Kind::Open,
                         QStringLiteral("Open tip profile"),
                         {},
                         QStringLiteral("Profiles (*.dat *.dxf);;All files (*)")};
    FileDialog machineDialog{FileDialog::Kind::Open,
                             QStringLiteral("Open machine profile"),
                             {},
                             QStringLiteral("Machine profiles (*.toml)")};
    // Its file name is the job's file once the job has one.
    FileDialog saveDialog{FileDialog::Kind::Save,
                          QStringLiteral("Save job"),
                          {},
                          QStringLiteral("Jobs (*.toml);;All files (*)")};

  public slots:
    void Preview();
    void Save();
    void Load();

  private:
    struct NumberField {
        QString name; // as the form labels it, and as an error names it
        QLineEdit* edit;
        double& (*value)(Job&);
        std::optional<EntryFrom> usedBy; // only read when the entry is of this kind
    };

    void browse(FileDialog& dialog, QLineEdit* edit);
    void browseMachine();
    void showEntryFields();
    void showTitle();
    bool attempt();
    void showError(const std::string& text);

    Dialogs& dialogs_;
    Job base_; // the job last set, for the values the form does not show
    std::vector<NumberField> numbers_;
    Raster picture_;
    std::optional<PlannedJob> planned_;
};

} // namespace korvex
