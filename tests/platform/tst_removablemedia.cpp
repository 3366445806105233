// A stick after an export: syncVolume() reaches syncfs for the folder's
// volume, and eject() speaks the eject service's one-line protocol over its
// socket (a server of the test's own stands in for the service).
#include "platform/removablemedia.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{

// A one-connection stand-in for line-station-eject: takes the request line,
// answers `reply` (nothing and a close when empty).
class EjectServer
{
public:
    // Binds a Unix stream socket at path and listens for one pending connection; the serving
    // thread starts only when socket, bind and listen all succeed. a{} zero-fills the address, so
    // the copied name is followed by a NUL when it is shorter than sun_path.
    EjectServer(const QString& path, const QByteArray& reply) : m_reply(reply)
    {
        // SOCK_CLOEXEC keeps the descriptor out of any process started by exec.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
        m_listening = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                      ::listen(m_fd, 1) == 0;
        if (m_listening)
            m_thread = std::thread([this] { serve(); });
    }
    // Joins before closing the listening socket; serve() blocks in accept(), so every listening
    // server needs one client to connect before it is destroyed.
    ~EjectServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_listening; }
    // What the client sent; valid once the client has its answer.
    QByteArray request() const { return m_request; }

private:
    // Reads in 512-byte chunks until a chunk ends in a newline or the client closes, then answers
    // once and closes the connection.
    void serve()
    {
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(c, buffer, sizeof buffer)) > 0) {
            m_request.append(buffer, n);
            if (m_request.endsWith('\n'))
                break;
        }
        // An empty reply closes the connection without writing, which the client sees as the end
        // of the stream ("no answer" row).
        if (!m_reply.isEmpty())
            (void)::write(c, m_reply.constData(), size_t(m_reply.size()));
        ::close(c);
    }

    QByteArray m_reply;
    QByteArray m_request;
    // Stays -1 when socket() fails, so the destructor closes only a real descriptor.
    int m_fd = -1;
    bool m_listening = false;
    std::thread m_thread;
};

} // namespace

class TstRemovableMedia : public QObject
{
    Q_OBJECT

private slots:
    void syncVolume_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("folder") << true;
        QTest::newRow("missing folder") << false;
    }
    // A missing folder must fail with an error starting "open: ", so the folder is opened before
    // any sync.
    void syncVolume()
    {
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = exists ? dir.path() : dir.filePath("gone");
        QString error;
        QCOMPARE(RemovableMedia::syncVolume(path, &error), exists);
        if (exists)
            QVERIFY(error.isEmpty());
        else
            QVERIFY2(error.startsWith("open: "), qPrintable(error));
    }

    // Rows: "ok\n" means ejected with no error; another reply line is the error without its
    // newline; an empty reply and a missing socket each give their own error prefix.
    void eject_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ejected");
        QTest::addColumn<QString>("error");
        QTest::newRow("unmounted") << true << QByteArray("ok\n") << true << QString();
        QTest::newRow("busy") << true << QByteArray("error: target is busy\n") << false
                              << QStringLiteral("error: target is busy");
        QTest::newRow("no answer")
            << true << QByteArray() << false << QStringLiteral("the eject service gave no answer");
        QTest::newRow("no service")
            << false << QByteArray() << false << QStringLiteral("connect: ");
    }
    void eject()
    {
        QFETCH(bool, serverUp);
        QFETCH(QByteArray, reply);
        QFETCH(bool, ejected);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString socketPath = dir.filePath("eject.sock");
        // Points eject() at the test's socket inside a fresh temporary folder, so no real service
        // is reached.
        qputenv("LINE_STATION_EJECT_SOCKET", QFile::encodeName(socketPath));
        const QString mountPoint = QStringLiteral("/media/line-station/sdb1");
        QString gotError;
        bool got = false;
        QByteArray request;
        if (serverUp) {
            // Scoped inside the branch so the server's destructor joins its thread before the
            // results are checked; request() is read after eject() returns, when it is valid.
            EjectServer server(socketPath, reply);
            QVERIFY(server.listening());
            got = RemovableMedia::eject(mountPoint, &gotError);
            request = server.request();
            // The request is the mount point and one newline.
            QCOMPARE(request, QByteArray("/media/line-station/sdb1\n"));
        } else {
            got = RemovableMedia::eject(mountPoint, &gotError);
        }
        // Unset before the checks below, so a failing comparison there does not leave it set for
        // later tests.
        qunsetenv("LINE_STATION_EJECT_SOCKET");
        QCOMPARE(got, ejected);
        if (error.isEmpty())
            QVERIFY(gotError.isEmpty());
        else
            QVERIFY2(gotError.startsWith(error), qPrintable(gotError));
    }

    // With the variable unset, the fixed default path is used.
    void socketPathDefault()
    {
        qunsetenv("LINE_STATION_EJECT_SOCKET");
        QCOMPARE(RemovableMedia::ejectSocketPath(), QStringLiteral("/run/line-station-eject.sock"));
    }
};

QTEST_GUILESS_MAIN(TstRemovableMedia)
#include "tst_removablemedia.moc"
