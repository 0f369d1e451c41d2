#pragma once
// Test stand-ins for the context's services: they record what the program did and answer
// questions from a queue.
#include "store/Context.h"

#include <QQueue>
#include <QStringList>
#include <QVector>
#include <QMap>
#include <functional>

namespace mercalo::test {

class RecordingMessages : public Messages {
public:
    struct Shown { QString text; Buttons buttons; QString title; };
    QVector<Shown> shown;
    QQueue<Answer> answers;          // answers for Yes/No questions, in order
    Answer defaultAnswer = AnswerNo; // when the queue is empty
    std::function<void(const Shown &)> onShow;  // e.g. to run timer ticks "while the box is open"

    Answer show(const QString &text, Buttons buttons, const QString &title) override
    {
        shown.append({text, buttons, title});
        if (onShow) onShow(shown.back());
        if (buttons == Ok) return AnswerOk;
        return answers.isEmpty() ? defaultAnswer : answers.dequeue();
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &s : shown) t << s.text;
        return t;
    }
    void clear() { shown.clear(); }
};

class RecordingPrinting : public Printing {
public:
    QVector<PrintJob> jobs;
    bool result = true;
    bool run(const PrintJob &job) override { jobs.append(job); return result; }
};

class RecordingOutside : public OutsidePrograms {
public:
    QStringList started;
    bool result = true;
    bool startCalculator() override { started << QStringLiteral("calculator"); return result; }
    bool startTextEditor(const QString &file) override { started << QStringLiteral("editor:") + file; return result; }
    bool openUrl(const QString &url) override { started << QStringLiteral("url:") + url; return result; }
};

class RecordingWindows : public Windows {
public:
    QStringList opened;
    QStringList modal;
    QMap<QString, QObject *> existing;   // windows a test pretends are open
    QObject *open(const QString &name) override { opened << name; return existing.value(name); }
    QObject *find(const QString &name) const override { return existing.value(name); }
    void showModal(const QString &name) override { modal << name; }
};

} // namespace mercalo::test
