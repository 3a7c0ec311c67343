// SPDX-License-Identifier: MIT
#pragma once

#include "ReportDispatch.h"

#include <QObject>

#include <functional>
#include <string>
#include <thread>

/// One upload on a thread of its own, so that the window goes on repainting and answering
/// while the report goes out. The job owns everything the submission uses; nothing else
/// touches it until finished() has been emitted.
class BackgroundUpload : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<UploadOutcome(UploadProgress &)>;

    using QObject::QObject;
    /// Cancels a running job and waits for it; finished() is not emitted then.
    ~BackgroundUpload() override;

    /// Runs job on a new thread with a fresh progress. While a job is running it does nothing:
    /// one attempt at a time.
    void start(Job job);
    bool isRunning() const { return worker_.joinable(); }
    /// Asks the running job to end; finished() follows within about a second.
    void cancel() { progress_.cancelRequested = true; }
    /// Cancels the running job and waits for it; finished() is emitted before this returns.
    void cancelAndWait();
    const UploadProgress &progress() const { return progress_; }
    /// The outcome of the job that finished last.
    const UploadOutcome &outcome() const { return outcome_; }

signals:
    /// On the thread of this object, once the job has ended and its thread is gone.
    void finished();

private:
    void join();

    UploadProgress progress_;
    UploadOutcome outcome_;
    std::thread worker_;
};
