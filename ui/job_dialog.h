// File → New job / Open job: a job's setup and its list of parts in one form, a preview of its
// plan, saving it as a job file and loading its toolpath into the main form.
#pragma once

#include "job/job.h"
#include "job/job_plan.h"
#include "job/job_preview.h"
#include "ui/dialogs.h"
#include "ui/job_form.h"
#include "ui/part_list.h"
#include "view/outline_preview.h"
#include "view/raster.h"

#include <QDialog>
#include <QImage>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace korvex {

class OutlineView;
class SceneView;

// jobPreview (job/job_preview.h) fitted to the raster, as the dialog first shows it.
void drawJobPlan(Raster& raster, const Job& job, const JobPlan& plan);

// The Save job dialog, offering `path`.
FileDialog saveJobDialog(const QString& path);

// Save job…: `job` checked as its reader will check it (a refusal worded by the dialog's
// fields), a file asked for in `dialog`, and `job` written there, ".korvex.toml" added to a name
// typed without an extension; the file saved goes first among the recent files. Cancelled with
// the file dialog; failed with the reason, the file named.
struct JobSaving {
    enum class Outcome { Saved, Cancelled, Failed };
    Outcome outcome;
    std::string failure = {};
};
JobSaving saveJob(Dialogs& dialogs, QWidget* parent, FileDialog& dialog, const Job& job);

// The question before `doing` drops a job's unsaved changes ("quitting"): the job named by its
// file's name, or as a new job when it has none.
QString unsavedJobQuestion(const QString& path, const QString& doing);

class JobDialog : public QDialog {
    Q_OBJECT

  public:
    // `path` is the file the job was read from, empty for a new one: Save job offers it.
    JobDialog(Dialogs& dialogs, const Job& job, const QString& path = {},
              QWidget* parent = nullptr);

    // Fills the setup and the list of parts from `job` and shows its first part; the values the
    // form does not show (a DXF's layer, nearest point and units) are kept for the next job().
    void setJob(const Job& job);
    // The job as the fields stand. Throws Error naming the field whose text does not read, and
    // the part it belongs to ("Part 2: Span (mm): ...").
    Job job() const;

    // Whether the fields differ from the job as it was set or last saved; a field that does not
    // read is a change. Changing a field and changing it back is none.
    bool changed() const;

    // Cancel, Esc and the window's close button: with changes, asks first whether to save them.
    void reject() override;

    // The plan of the last Preview or Load (of the side `program` names), nothing after a failure.
    const std::optional<PlannedJob>& planned() const { return planned_; }
    // The preview's picture as drawn (null before the first Preview that succeeds).
    QImage previewImage() const;

    // The edits and choices made from the key tables, by the key's path ("block.height",
    // "cut.speed_at", "span", "side", "g_face"); null for a path the table does not hold.
    QLineEdit* setupField(std::string_view path) const;
    QComboBox* setupChoice(std::string_view path) const;
    QLineEdit* panelField(std::string_view path) const;
    QComboBox* panelChoice(std::string_view path) const;
    QLineEdit* shapeField(std::string_view path) const;

    // The setup.
    QComboBox* machine; // a built-in name, or a profile file's path typed or browsed
    QPushButton* machineBrowse;
    QLineEdit* material;
    QLineEdit* entryRootX;
    QLineEdit* entryRootY;
    QLineEdit* entryTipX;
    QLineEdit* entryTipY;

    // The parts: one row each, "Part 1 - panel, left".
    QListWidget* parts;
    QPushButton* addPanelButton;
    QPushButton* addShapeButton;
    QPushButton* removeButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* duplicateButton;
    QPushButton* mirrorButton;

    // The selected part's form: its name, then the panel's or the shape's page.
    QLineEdit* partName;
    QStackedWidget* partForms;
    QWidget* panelPage;
    QWidget* shapePage;
    QWidget* noPartPage;

    QLineEdit* rootFile;
    QPushButton* rootBrowse;
    QLineEdit* tipFile;
    QPushButton* tipBrowse;
    QLineEdit* leCut; // "12" (mm) or "5%" (of the chord)
    QLineEdit* teCut;
    // One row a slot: its surface (a combo box), then its numbers in the slot table's order.
    QTableWidget* slotTable;
    QPushButton* addSlotButton;
    QPushButton* removeSlotButton;

    QLineEdit* gFile;
    QPushButton* gBrowse;
    QLineEdit* dFile;
    QPushButton* dBrowse;

    QPushButton* previewButton;
    QComboBox* program;      // "Whole job", "Left side", "Right side": what Preview and Load plan
    QTabWidget* previewTabs; // "2D" and "3D"
    OutlineView* preview;    // the last good plan's picture; grows with the dialog
    SceneView* scene3d;      // the last good plan in 3D
    QLabel* message;         // the plan's summary beside the preview, or the error in its place
    QSplitter* splitter;     // the forms above, the preview and the message below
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
    FileDialog gDialog{FileDialog::Kind::Open,
                       QStringLiteral("Open G face outline"),
                       {},
                       QStringLiteral("Profiles (*.dat *.dxf);;All files (*)")};
    FileDialog dDialog{FileDialog::Kind::Open,
                       QStringLiteral("Open D face outline"),
                       {},
                       QStringLiteral("Profiles (*.dat *.dxf);;All files (*)")};
    FileDialog machineDialog{FileDialog::Kind::Open,
                             QStringLiteral("Open machine profile"),
                             {},
                             QStringLiteral("Machine profiles (*.toml)")};
    // Its file name is the job's file once the job has one.
    FileDialog saveDialog = saveJobDialog({});

  public Q_SLOTS:
    void Preview();
    void Save();
    void Load();
    void AddPanel();
    void AddShape();
    void RemovePart();
    void MoveUp();
    void MoveDown();
    void Duplicate();
    void Mirror();

  private:
    QWidget* makeSetup();
    QWidget* makePartsTab();
    QWidget* makePanelPage();
    QWidget* makeShapePage();
    QWidget* makeResults();
    QLayout* makeButtons();
    void connectFiles();
    void connectParts();
    void connectCommands();
    void browse(FileDialog& dialog, QLineEdit* edit);
    void browseMachine();
    void showEntryFields();
    void showTitle();

    JobSetup readSetup() const;
    JobPart readPart(const Job& job, std::size_t index) const;
    void showPart(int row);
    // Stores the shown part's form back into the job kept here; false, with the error in the
    // message, when a field does not read.
    bool keepPart();
    void selectionChanged(int row);
    // The shown part's row as its name and side stand in the form.
    void showItemText();
    void showButtons();
    void refreshList(int select);
    // Keeps the shown part, changes the parts with `change` (which returns the row to select)
    // and shows the list again.
    template <class Change> void changeParts(Change&& change);

    bool attempt();
    bool save();
    void showError(const std::string& text);

    Dialogs& dialogs_;
    Job job_;        // the job last set, with every part as last kept from its form
    Job saved_;      // the job as its fields read when it was set or last saved
    int shown_ = -1; // the part whose form is shown
    KeyForm<JobSetup> setup_;
    KeyForm<PanelPart> panel_;
    KeyForm<ShapePart> shape_;
    PartList* partList_ = nullptr;
    std::optional<PlannedJob> planned_;
};

} // namespace korvex
