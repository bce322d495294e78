// The help window and its hide-on-click behaviour.
#include "ui/Unit2.h"

#include "ui/ui_font.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>

namespace korvex {

const char* const kHelpLines[14] = {
    "Open .cut  file: .The program opens the selected .cut file.",
    "Draw: The program draws on the screen the opened drawing.",
    "XG DXF: the DXF file containing the trajectory of the G axis. This file must be opened "
    "first, because this file determines the number of ",
    "points.",
    "XD DXF: the DXF file containing the trajectory of the D axis. The DXF files have to be in "
    "R12 format.",
    "Save: the opened DXF files are saved in .cut format ",
    "Animate: The animated movement of the wire. The next segment is always drawed after the "
    "previous ones.",
    "",
    "",
    "Time scale: Setting the speed of the animation.",
    "Scale: The scale of the drawing",
    "Offsetx, Offsety: the position of the drawing",
    "Speed calculation: Choose the reference axis for offset (XG/XD)",
    "XD Offset,YD Offset: az XD the relative offset of the drawing compared to XG.",
};

namespace {

// The largest pixel size whose line (cell) height, internal leading included, fits `cell`.
QFont fontWithCellHeight(int cell, bool bold) {
    QFont font = openSans(cell, bold);
    for (int pixels = cell; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cell)
            break;
    }
    return font;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Help"));
    setFixedSize(800, 885);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(37, 64, 143));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(openSans(11));
    // Closing the main window ends the program even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);
}

// The text box, the fonts and the pictures cost more than the main window itself, and few runs
// open the help, so its content is made when it is first shown.
void TForm2::build() {
    if (Memo1 != nullptr)
        return;
    Image1 = new QLabel(this);
    Image1->setGeometry(50, 416, 700, 415);
    Image1->installEventFilter(this);
    Image1->setAttribute(Qt::WA_NoMousePropagation);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(50, 150, 700, 226);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setFont(openSans(11));
    QStringList lines;
    for (const char* line : kHelpLines)
        lines << QString::fromLatin1(line);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    Memo1->viewport()->installEventFilter(this);

    // The logo keeps its proportions in its box: 2777 x 653 fits 400 x 50 as 212 x 50, drawn at
    // the box's top-left corner.
    Image2 = new QLabel(this);
    Image2->setGeometry(50, 50, 400, 50);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setAttribute(Qt::WA_NoMousePropagation);

    Label1 = new QLabel(QStringLiteral("HELP"), this);
    Label1->setFont(fontWithCellHeight(40, true));
    QPalette white = Label1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(white);
    Label1->move(672, 52);
    Label1->adjustSize();
    Label1->setAttribute(Qt::WA_NoMousePropagation);

    Image1->setPixmap(QPixmap(QStringLiteral(":/machine.png")));
    const QPixmap logo(QStringLiteral(":/logo.png"));
    if (!logo.isNull()) {
        int logoWidth = 400;
        int logoHeight = logo.height() * 400 / logo.width();
        if (logoHeight > 50) {
            logoHeight = 50;
            logoWidth = logo.width() * 50 / logo.height();
        }
        Image2->setPixmap(
            logo.scaled(logoWidth, logoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

void TForm2::showCentred() {
    build();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void TForm2::FormClick() {
    hide();
}

void TForm2::Memo1Click() {
    hide();
}

void TForm2::mousePressEvent(QMouseEvent*) {
    FormClick();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && Memo1 != nullptr) {
        if (watched == Image1)
            FormClick();
        else if (watched == Memo1->viewport())
            Memo1Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvex
