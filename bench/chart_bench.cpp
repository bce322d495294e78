// Time from a click on Get Speed Profile to the chart painted, for a 100,000-step toolpath, on
// the offscreen platform; five runs, median.
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Answers nothing: the benchmark opens no dialog and expects no message.
class NoDialogs : public korvex::Dialogs {
  public:
    bool execute(QWidget*, korvex::FileDialog&) override { return false; }
    void information(QWidget*, const QString&) override {}
    bool error(QWidget*, const QString& text) override {
        std::fprintf(stderr, "unexpected error: %s\n", qPrintable(text));
        return true;
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        std::fprintf(stderr, "unexpected warning: %s: %s\n", qPrintable(title), qPrintable(text));
    }
    [[noreturn]] void terminate() override { std::abort(); }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NoDialogs dialogs;
    korvex::TForm2 help;
    korvex::TForm1 form(dialogs, help);
    form.show();
    form.Vertex.resize(100'000);
    for (std::size_t i = 0; i < form.Vertex.size(); ++i) {
        const double a = static_cast<double>(i) * 0.01;
        form.Vertex[i] = {0.05 + 0.02 * std::sin(a * 0.1), 100 * std::cos(a), 50 * std::sin(a),
                          80 * std::cos(a), 40 * std::sin(a)};
    }
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        form.Button11->click();                      // shows the chart with freshly computed points
        const QPixmap painted = form.Chart1->grab(); // renders it now, as the screen would
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        form.Button11->click(); // hide again for the next run
        std::printf("run %d: chart shown and painted after %.0f ms (%dx%d)\n", run + 1, ms.back(),
                    painted.width(), painted.height());
    }
    const double first = ms.front(); // the click an operator meets first, with Qt Charts cold
    std::sort(ms.begin(), ms.end());
    std::printf("first click: %.0f ms, median: %.0f ms, slowest: %.0f ms  [target <= 500 ms]\n",
                first, ms[2], ms.back());
    return 0;
}
