// The job dialog's list of parts, in cutting order, and the buttons that change it.
#pragma once

#include "job/job.h"

#include <QGroupBox>
#include <QString>

#include <cstddef>

class QListWidget;
class QPushButton;

namespace korvex {

// "Part 2 "spar" – panel, left"
QString partItemText(const Job& job, std::size_t index);

class PartList : public QGroupBox {
  public:
    explicit PartList(QWidget* parent);

    // One row a part of `job`, `select` selected (-1: none), without signalling.
    void showParts(const Job& job, int select);
    // Selects `row` without signalling.
    void selectQuietly(int row);
    // The buttons that need a selected part, or a part above or below it, enabled only then.
    void showButtons(int selected, int count);

    QListWidget* parts;
    QPushButton* addPanelButton;
    QPushButton* addShapeButton;
    QPushButton* removeButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* duplicateButton;
    QPushButton* mirrorButton;
};

} // namespace korvex
