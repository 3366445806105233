#pragma once
// Makes a file that this process can only read, also when the tests run as
// root (which writes a write-protected file anyway): the write bits are
// taken away and, where that is not enough, the file is marked immutable
// with chattr. The mark is taken off again when the object goes, so the
// temporary folder can be removed.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStandardPaths>

class UnwritableFile
{
public:
    explicit UnwritableFile(const QString& path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (isWritable(path) && !QStandardPaths::findExecutable(QStringLiteral("chattr")).isEmpty())
            m_immutable = QProcess::execute(QStringLiteral("chattr"),
                                            {QStringLiteral("+i"), path}) == 0;
        m_ok = !isWritable(path);
    }
    ~UnwritableFile()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

    // False when neither way worked here (e.g. root on a file system
    // without the immutable attribute).
    bool ok() const { return m_ok; }

private:
    // Whether open(2) for writing succeeds, which is what SQLite tries.
    static bool isWritable(const QString& path)
    {
        QFile f(path);
        const bool w = f.open(QIODevice::ReadWrite);
        f.close();
        return w;
    }

    QString m_path;
    bool m_immutable = false;
    bool m_ok = false;
};
