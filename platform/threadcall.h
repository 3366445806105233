#pragma once
// Calls into an object that lives on another thread: call() runs a function
// on the thread of `context` and waits for its result; post() queues it and
// returns at once. Both run the function directly when the caller is on that
// thread already (a blocking queued call to one's own thread would never
// return).
//
// Only the GUI thread waits for the line's thread, never the other way
// round: the line never waits for the screen, so these waits cannot close a
// circle.
//
// Thread affinity: any thread. Ownership: none; context must outlive the call
// (post: until the function has run, or the function is dropped with it).
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace ThreadCall
{
template <class F> auto call(QObject* context, F&& fn) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if (!context || context->thread() == QThread::currentThread() || !context->thread()->isRunning())
        return fn();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(context, std::forward<F>(fn), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(
            context, [&result, &fn] { result = fn(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

template <class F> void post(QObject* context, F&& fn)
{
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context, std::forward<F>(fn), Qt::QueuedConnection);
}
} // namespace ThreadCall
