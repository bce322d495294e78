// File → Import profiles: the G and D files and the import options, a preview of the pairing
// and the import itself, all through the core's profile import.
#pragma once

#include "profiles/profile_import.h"
#include "ui/dialogs.h"
#include "view/outline_preview.h"
#include "view/raster.h"

#include <QDialog>
#include <QImage>

#include <optional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvex {

class OutlineView;

// What the preview shows of a pairing: both paired profiles (G green, D black) over the grey
// lines that join about `joins` of their paired points, each named in the legend.
PreviewContent pairingPreview(const PairedProfiles& paired, std::size_t joins = 40);
// pairingPreview fitted to the raster, as the dialog first shows it.
void drawPairing(Raster& raster, const PairedProfiles& paired, std::size_t joins = 40);

class ProfileImportDialog : public QDialog {
    Q_OBJECT

  public:
    // `speed` is the speed offered at first (the window's applied Speed).
    ProfileImportDialog(Dialogs& dialogs, double speed, QWidget* parent = nullptr);

    // The import made by the last Preview or Import, nothing after a failure.
    const std::optional<ProfileImport>& imported() const { return imported_; }
    // The preview's picture as drawn (null before the first successful preview).
    QImage previewImage() const;

    QLineEdit* gFile;
    QPushButton* gBrowse;
    QLineEdit* dFile; // empty: D is a copy of G
    QPushButton* dBrowse;
    QLineEdit* chordG; // 0: as in the file
    QLineEdit* chordD; // 0: as G
    QLineEdit* tolerance;
    QLineEdit* minStep;
    QComboBox* units; // a drawing's unit: its header's, then mm, cm, m, in, ft
    QLineEdit* layer; // a drawing's outlines on this layer only; empty: all
    QLineEdit* cornerAngle;
    QComboBox* timing; // "XG", "XD", "faster"
    QFormLayout* form; // the options, each number's label naming it in errors
    QLineEdit* speed;
    QPushButton* previewButton;
    OutlineView* preview; // the last good pairing's picture; grows with the dialog
    QLabel* message;      // the report under the preview, or the error in its place
    QPushButton* importButton;
    QPushButton* cancelButton;

    FileDialog gDialog{FileDialog::Kind::Open,
                       QStringLiteral("Open G profile"),
                       {},
                       QStringLiteral("Profiles (*.dxf *.dat);;All files (*)")};
    FileDialog dDialog{FileDialog::Kind::Open,
                       QStringLiteral("Open D profile"),
                       {},
                       QStringLiteral("Profiles (*.dxf *.dat);;All files (*)")};

  public Q_SLOTS:
    void Preview();
    void Import();

  private:
    void browse(FileDialog& dialog, QLineEdit* edit);
    QString labelOf(const QLineEdit* edit) const;
    // The field's number, or an Error naming its label when it does not read or lies outside
    // what `kind` may be.
    double numberOf(const QLineEdit* edit, ImportNumber kind) const;
    ProfileImportOptions options() const;
    // Runs the import with the texts as they stand; shows the result or the error. True if made.
    bool attempt();
    void showError(const std::string& text);

    Dialogs& dialogs_;
    std::optional<ProfileImport> imported_;
};

} // namespace korvex
