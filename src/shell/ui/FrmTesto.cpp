/*
 * Builds a read-only text box in a fixed-width system font that fills the child window, then loads
 * a whole file into it. The bytes are decoded as UTF-8, or as Latin-1 when UTF-8 decoding fails.
 */
#include "shell/ui/FrmTesto.h"

#include "uikit/Twips.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextCursor>
#include <QVBoxLayout>

namespace mercalo::shell {

FrmTesto::FrmTesto(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frmtesto"), parent)
{
    resize(uikit::pxSize(9000, 6000));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_text);
}

void FrmTesto::showFile(const QString &path)
{
    setWindowTitle(QFileInfo(path).fileName());
    QFile file(path);
    // When the file cannot be opened, the title still shows the file name and the box shows the
    // reason instead of the text.
    if (!file.open(QIODevice::ReadOnly)) {
        m_text->setPlainText(QStringLiteral("No se puede leer el fichero %1.").arg(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The shop's text files come from old machines: not UTF-8 means Windows Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    // Each CRLF pair becomes a single newline before the text is shown.
    m_text->setPlainText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // The cursor goes back to the start so the file is shown from its first line.
    m_text->moveCursor(QTextCursor::Start);
}

} // namespace mercalo::shell
