// The window tests' stand-in for the platform's dialogs, and where their files are.
#pragma once

#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace korvex::test {

// Answers the dialogs as a test says, and records what was shown.
class FakeDialogs : public Dialogs {
  public:
    struct Terminated {};

    std::deque<std::optional<QString>> answers; // a path, or nullopt for Cancel
    QStringList offered;                        // the file name each dialog offered
    QStringList titles;
    QStringList messages;
    QStringList reportTitles; // the title of each titled message, beside its text in messages
    QStringList errors;
    QStringList warningTitles;
    QStringList warnings;
    bool errorAnswer = true;
    std::deque<std::optional<QString>> machines; // the machine chosen, or nullopt for Cancel
    QStringList machineChoices;                  // the choices of the last machine chooser
    QStringList machineOffered;                  // the machine each chooser selected at first
    std::function<bool(QDialog&)> modal;         // drives a modal dialog of ours; unset: Cancel
    int modalRuns = 0;
    std::deque<int> choices; // the choice each question gets; none left: the last (Esc)
    std::deque<std::optional<QString>> texts; // each text asked for, or nullopt for Cancel
    QStringList questions;                    // each question's title and text, "TITLE: TEXT"

    bool execute(QWidget*, FileDialog& dialog) override {
        offered << dialog.fileName;
        titles << dialog.title;
        if (answers.empty())
            return false;
        const auto answer = answers.front();
        answers.pop_front();
        if (!answer)
            return false;
        dialog.fileName = *answer;
        return true;
    }
    void information(QWidget*, const QString& text) override { messages << text; }
    void report(QWidget*, const QString& title, const QString& text) override {
        reportTitles << title;
        messages << text;
    }
    bool error(QWidget*, const QString& text) override {
        errors << text;
        return errorAnswer;
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        warningTitles << title;
        warnings << text;
    }
    [[noreturn]] void terminate() override { throw Terminated{}; }
    std::optional<QString> chooseMachine(QWidget*, const QStringList& choices,
                                         const QString& current) override {
        machineChoices = choices;
        machineOffered << current;
        if (machines.empty())
            return std::nullopt;
        const auto answer = machines.front();
        machines.pop_front();
        return answer;
    }
    bool runModal(QDialog& dialog) override {
        ++modalRuns;
        return modal ? modal(dialog) : false;
    }
    std::optional<QString> askText(QWidget*, const QString& title, const QString&,
                                   const QString&) override {
        questions << title;
        if (texts.empty())
            return std::nullopt;
        const auto answer = texts.front();
        texts.pop_front();
        return answer;
    }
    int ask(QWidget*, const QString& title, const QString& text,
            const QStringList& offered) override {
        questions << title + ": " + text;
        if (choices.empty())
            return static_cast<int>(offered.size()) - 1;
        const int answer = choices.front();
        choices.pop_front();
        return answer;
    }
};

// Remembered settings go to a test folder of `application`'s, never to the user's.
inline void useTestSettings(const char* application) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("KorvexTest");
    QCoreApplication::setApplicationName(application);
    QVERIFY(QSettings().fileName().contains("/.qttest/"));
}

inline QString data(const char* name) {
    return qEnvironmentVariable("KORVEX_TEST_DATA") + "/" + name;
}

inline QString example(const char* name) {
    return qEnvironmentVariable("KORVEX_EXAMPLES") + "/" + name;
}

} // namespace korvex::test
