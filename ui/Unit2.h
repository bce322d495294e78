// The help window: a borderless panel with the help text, the machine picture and the logo.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace korvex {

class TForm2 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm2(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Image2; // the logo; no handler refers to it

    // Shows the window centred on the desktop.
    void showCentred();

  public slots:
    void FormClick();
    void Memo1Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void loadArtwork();
    bool artworkLoaded_ = false;
};

// The fourteen lines of the help text.
extern const char* const kHelpLines[14];

} // namespace korvex
