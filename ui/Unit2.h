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

    // Made when the window is first shown.
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image2 = nullptr; // the logo; no handler refers to it

    // Shows the window centred on the desktop.
    void showCentred();

  public Q_SLOTS:
    void FormClick();
    void Memo1Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
};

// The fourteen lines of the help text.
extern const char* const kHelpLines[14];

} // namespace korvex
