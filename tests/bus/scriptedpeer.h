#pragma once
// A bus peer on a pseudo-terminal, run on its own thread: it collects the
// station's 18-byte requests and answers each with what the test's responder
// returns: a list of (delay, bytes) steps, so that silence, late, split,
// noisy and damaged answers are exact and repeatable.
#include "ptypeer.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

struct PeerStep {
    int delayMs = 0;
    QByteArray bytes;
};
using PeerResponder = std::function<QList<PeerStep>(const QByteArray& request)>;

class ScriptedPeer
{
public:
    explicit ScriptedPeer(PeerResponder responder = {}) : m_responder(std::move(responder))
    {
        m_thread = std::thread([this] { loop(); });
    }
    ~ScriptedPeer()
    {
        m_stop = true;
        m_thread.join();
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    bool isValid() const { return m_pty.isValid(); }
    QString path() const { return m_pty.slavePath(); }
    int slaveFd() const { return m_pty.slaveFd(); }

    void setResponder(PeerResponder responder)
    {
        QMutexLocker lock(&m_mutex);
        m_responder = std::move(responder);
    }
    QList<QByteArray> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    // Every byte the station wrote, requests or not.
    QByteArray received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

private:
    void loop()
    {
        QByteArray pending;
        while (!m_stop) {
            const QByteArray got = m_pty.receiveAny(10);
            if (got.isEmpty())
                continue;
            {
                QMutexLocker lock(&m_mutex);
                m_received += got;
            }
            pending += got;
            // Requests start with an address packet byte (bits 7..6 = 10).
            while (!pending.isEmpty() && (quint8(pending[0]) & 0xC0) != 0x80)
                pending.remove(0, 1);
            while (pending.size() >= 18 && !m_stop) {
                const QByteArray request = pending.left(18);
                pending.remove(0, 18);
                PeerResponder responder;
                {
                    QMutexLocker lock(&m_mutex);
                    m_requests << request;
                    responder = m_responder;
                }
                if (!responder)
                    continue;
                for (const PeerStep& step : responder(request)) {
                    if (m_stop)
                        break;
                    if (step.delayMs > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
                    m_pty.send(step.bytes);
                }
            }
        }
    }

    PtyPeer m_pty;
    PeerResponder m_responder;
    mutable QMutex m_mutex;
    QList<QByteArray> m_requests;
    QByteArray m_received;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
