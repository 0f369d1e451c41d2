#pragma once
// "Copia de seguridad...": a copy of the shop's database into a folder the user picks, made
// in short steps between the event loop's other work (the registers keep being served), with a
// progress window, the copy checked in the background, and a final message naming the file.
#include "store/Backup.h"
#include "store/Context.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

namespace mercalo::shell {

class BackupRun : public QObject {
    Q_OBJECT
public:
    // Longest hold of the database by one step.
    static constexpr int stepBudgetMs = 10;

    BackupRun(Context &ctx, const QString &folder, QWidget *parent);
    ~BackupRun() override;

    // Starts the copy; finished() follows, with the message already shown.
    void start();
    bool running() const { return m_copy != nullptr || m_checking; }
    QString file() const { return m_file; }
    QProgressDialog *progress() const { return m_progress; }

signals:
    void finished(bool ok);

private:
    void next();
    void copied();
    void done(const QString &error);

    Context &m_ctx;
    QString m_folder;
    QString m_file;
    QString m_part;
    std::unique_ptr<backup::OnlineCopy> m_copy;
    QPointer<QProgressDialog> m_progress;
    bool m_checking = false;
};

// Where the folder chooser opens: a removable medium when one is there, else the first place
// such media appear, else the home folder.
QString backupStartFolder();

} // namespace mercalo::shell
