#pragma once

// Qt's global thread pool made unable to run anything, as when no thread
// can be made: its one thread is held busy until release() (or the end of
// the blocker). `runGuarded` runs a job with a watchdog that releases the
// pool after `seconds`, so code that waits on the pool ends late (and
// says so) rather than never.

#include <QSemaphore>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace omx::test
{

class PoolBlocker
{
public:
    PoolBlocker()
        : m_pool(QThreadPool::globalInstance())
        , m_oldMax(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] {
            m_started.release();
            m_release.acquire();
        });
        m_started.acquire();
    }
    ~PoolBlocker()
    {
        release();
        m_pool->waitForDone();
        m_pool->setMaxThreadCount(m_oldMax);
    }
    PoolBlocker(const PoolBlocker&) = delete;
    PoolBlocker& operator=(const PoolBlocker&) = delete;

    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.release();
        }
    }

    // Runs `job` on this thread; true when it ended within `seconds`
    // while the pool was held.
    bool runGuarded(const std::function<void()>& job, int seconds = 20)
    {
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false, late = false;
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (!doneChanged.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
                late = true;
                release();
            }
        });
        const auto finish = [&] {
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            doneChanged.notify_all();
            watchdog.join();
        };
        try {
            job();
        } catch (...) {
            finish();
            throw;
        }
        finish();
        return !late;
    }

private:
    QThreadPool* m_pool;
    int m_oldMax;
    QSemaphore m_started, m_release;
    bool m_released = false;
};

} // namespace omx::test
