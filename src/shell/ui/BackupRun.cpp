/*
 * Copies the open shop database to a dated file in a chosen folder without holding up the event
 * loop. start() opens an online copy into a ".part" file. next() advances it by steps of at most
 * stepBudgetMs, rescheduling itself through a zero timer. copied() flushes and checks the part
 * file on a worker thread, and done() closes the progress window, shows the message and emits
 * finished. The dated name is given to the file only after the check passes.
 */
#include "shell/ui/BackupRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#ifdef MERCALO_HAVE_STOCK
#include "stock/PriceList.h"
#endif

namespace mercalo::shell {

BackupRun::BackupRun(Context &ctx, const QString &folder, QWidget *parent)
    : QObject(parent), m_ctx(ctx), m_folder(folder)
{
}

BackupRun::~BackupRun()
{
    if (m_copy) m_copy->finish();   // an unfinished copy removes its file
    if (m_progress) m_progress->deleteLater();
}

void BackupRun::start()
{
    const QDateTime now(m_ctx.today(), m_ctx.clock->now());
    m_file = QDir(m_folder).filePath(backup::copyName(now));
    // The copy is written under this name and renamed only after it has been checked.
    m_part = m_file + QStringLiteral(".part");
    if (!m_ctx.Base_dati || !m_ctx.Base_dati->isOpen()) {
        done(QStringLiteral("la base de datos no esta abierta"));
        return;
    }
    // Clears a part file left by an earlier run that failed.
    QFile::remove(m_part);
    m_copy = std::make_unique<backup::OnlineCopy>(*m_ctx.Base_dati, m_part);
    // A copy that fails at once is still finished before being dropped, and its error is read
    // first.
    if (!m_copy->error().isEmpty()) {
        const QString why = m_copy->error();
        m_copy->finish();
        m_copy.reset();
        done(why);
        return;
    }
    auto *parentWidget = qobject_cast<QWidget *>(parent());
    m_progress = new QProgressDialog(QStringLiteral("Copia de seguridad en curso...\n") + m_file, QString(), 0, 100, parentWidget);
    m_progress->setObjectName(QStringLiteral("copiaProgreso"));
    m_progress->setWindowTitle(QStringLiteral("Copia de seguridad"));
    // Not modal: the shop goes on working while the copy runs.
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setMinimumDuration(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    m_progress->show();
    QTimer::singleShot(0, this, &BackupRun::next);
}

void BackupRun::next()
{
    if (!m_copy) return;
    const backup::OnlineCopy::Step s = m_copy->stepWithin(stepBudgetMs);
    if (m_progress && m_copy->pageCount() > 0) {
        const int total = m_copy->pageCount();
        // qint64 keeps the product from overflowing on large databases: 200 pages with 50
        // remaining give 150*100/200 = 75 %.
        m_progress->setValue(int(qint64(total - m_copy->remaining()) * 100 / total));
    }
    if (s == backup::OnlineCopy::Step::More) {
        // Back to the event loop between steps: the registers' ticks come first.
        QTimer::singleShot(0, this, &BackupRun::next);
        return;
    }
    // finish() comes first, so it runs even when the step ended in failure; success needs both.
    const bool ok = m_copy->finish() && s == backup::OnlineCopy::Step::Done;
    const QString why = m_copy->error();
    m_copy.reset();
    if (!ok) {
        done(why);
        return;
    }
    copied();
}

void BackupRun::copied()
{
    // The check reads the copy only, in the background: the shop's database is free again.
    if (m_progress) m_progress->setLabelText(QStringLiteral("Comprobando la copia...\n") + m_file);
    m_checking = true;
    // Shared between the worker and the finished handler. The worker gets the path by value, not
    // this. An empty result means the copy is good.
    auto result = std::make_shared<QString>();
    QThread *thread = QThread::create([part = m_part, result] {
        *result = backup::syncToDisk(part) ? backup::checkCopy(part) : QStringLiteral("error de escritura en el disco");
    });
    connect(thread, &QThread::finished, this, [this, thread, result] {
        thread->deleteLater();
        m_checking = false;
        if (!result->isEmpty()) {
            QFile::remove(m_part);
            done(*result);
            return;
        }
        // An existing file of that name is never replaced: the part file is removed and the
        // earlier copy stays.
        if (QFileInfo::exists(m_file) || !QFile::rename(m_part, m_file)) {
            QFile::remove(m_part);
            done(QStringLiteral("no se puede dar nombre a la copia"));
            return;
        }
        done(QString());
    });
    thread->start();
}

void BackupRun::done(const QString &error)
{
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
    }
    if (error.isEmpty())
        m_ctx.messages->inform(QStringLiteral("Copia de seguridad hecha en:\n") + m_file, QStringLiteral("Copia de seguridad"));
    else
        m_ctx.messages->inform(QStringLiteral("No se ha podido hacer la copia de seguridad en %1: %2.\n"
                                              "La base de datos no ha sido modificada.").arg(m_folder, error),
                               QStringLiteral("Copia de seguridad"));
    emit finished(error.isEmpty());
}

QString backupStartFolder()
{
#ifdef MERCALO_HAVE_STOCK
    const QStringList roots = stock::removableMediaRoots();
#else
    const QStringList roots{QStringLiteral("/media"), QStringLiteral("/mnt"), QDir::homePath()};
#endif
    for (const QString &root : roots) {
        // First pass: the first writable subfolder, by name, of any root other than home.
        if (root == QDir::homePath() || !QFileInfo(root).isDir()) continue;
        // A medium is mounted right below the root (/media/user/LABEL).
        const QFileInfoList media = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Writable, QDir::Name);
        if (!media.isEmpty()) return media.first().absoluteFilePath();
    }
    // No medium found: the first root that exists, else home.
    for (const QString &root : roots)
        if (QFileInfo(root).isDir()) return root;
    return QDir::homePath();
}

} // namespace mercalo::shell
